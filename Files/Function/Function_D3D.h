#pragma once
// The 3D built-in group (registered after "3D.." by InitVLSFunctions): the
// legacy d3d_ names in old-format games, the matrix, frustum and flush names
// in every game, and the matrix-stack, GPU-state and light names in
// new-format games, in their fixed order.
void D3D_RegisterFunctions();
