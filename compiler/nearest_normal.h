// The entry of the MD2 normal table nearest to a direction.
#pragma once

// The table index nearest to `normal`: each difference of two floats formed
// in long double and rounded to double, squared and summed in double, the
// root rounded to float; the smallest distance wins, the lowest index among
// equal ones. Looks only at the few entries that can be nearest in the
// direction's region of the sphere, and at all of them where the direction
// is not near the unit sphere; the index is always the one the full scan
// gives.
int nearestNormalIndex(const float normal[3]);

// The same by the full scan of all 162 entries, step by step as stated
// above: what nearestNormalIndex must agree with.
int nearestNormalIndexByScan(const float normal[3]);
