// The body of the fuzz harness for several poses compiled into one model,
// shared with the replay test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Two scripts, split at the input's first zero byte (one script twice when
// it has none), each compiled up to assembly. When their structures differ
// the difference must say so; otherwise both are assembled into a model of
// two frames, with each frame's own box and with a shared one: the model
// must keep the invariants of every producer, each corner's vertex must
// hold that corner's position in each frame, two corners must share a
// vertex exactly when their positions agree in both frames, a shared box
// must hold every frame, and the file written must read back with its two
// frames. Returns "" when every check held, or a text naming the first
// broken one.
std::string checkPosesInput(const uint8_t* data, size_t size);
