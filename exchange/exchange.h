// glTF 2.0 and OBJ, the formats modelling tools exchange models in: what
// this build holds of them.
#pragma once

// True when this build reads and writes glTF and OBJ files (tinygltf and
// tinyobjloader were found). Without them every glTF and OBJ entry point
// fails with `exchangeOffReason()`.
bool exchangeBuiltIn();

// The one line a build without glTF and OBJ gives for a run that needs them.
const char* exchangeOffReason();
