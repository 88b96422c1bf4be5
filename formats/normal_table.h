// The standard table of 162 MD2 vertex normals.
#pragma once

constexpr int kNumNormals = 162;

// Unit vectors; an MD2 vertex's normal index refers to this table.
extern const float kNormalTable[kNumNormals][3];
