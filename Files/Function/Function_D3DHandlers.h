#pragma once
// The handlers of the 3D built-in group (Function_D3D.cpp registers them):
// the legacy 3D mode, primitives and shapes (Function_D3D.cpp), the matrix,
// frustum, matrix-stack and old-format transform names
// (Function_D3DMatrix.cpp), the GPU state names (Function_GPUState.cpp), and
// the lights and models (Function_D3DLight.cpp).
#include "Files/Code/Code_Function.h"
#include "Files/Graphics_API/Graphics_Matrix.h"

#define D3D_HANDLER(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// A script matrix: the first row of an array value holds the 16 elements
// (row-major). False for a value that is not an array or a first row of
// fewer than minimum or more than maximum elements.
bool D3D_MatrixOf(RValue* value, Matrix4* out, int minimum = 16, int maximum = 16);
// result := a new one-row array of the matrix's 16 elements.
void D3D_ReturnMatrix(RValue& result, const Matrix4& m);
// The elements of an array value's first row; null (count 0) for another kind.
RValue* D3D_ArrayRow(RValue* value, int* count);

// Matrices, frustum, matrix stack, old-format projections and transforms.
D3D_HANDLER(F_MatrixGet);
D3D_HANDLER(F_MatrixSet);
D3D_HANDLER(F_MatrixBuildIdentity);
D3D_HANDLER(F_MatrixBuild);
D3D_HANDLER(F_MatrixBuildLookAt);
D3D_HANDLER(F_MatrixBuildProjectionOrtho);
D3D_HANDLER(F_MatrixBuildProjectionPerspective);
D3D_HANDLER(F_MatrixBuildProjectionPerspectiveFov);
D3D_HANDLER(F_MatrixMultiply);
D3D_HANDLER(F_MatrixTransformVertex);
D3D_HANDLER(F_FrustumBuild);
D3D_HANDLER(F_FrustumTestSphere);
D3D_HANDLER(F_MatrixStackPush);
D3D_HANDLER(F_MatrixStackPop);
D3D_HANDLER(F_MatrixStackSet);
D3D_HANDLER(F_MatrixStackClear);
D3D_HANDLER(F_MatrixStackTop);
D3D_HANDLER(F_MatrixStackIsEmpty);
// The matrix stack as registration leaves it in new-format games: one identity.
void D3D_MatrixStackReset();
D3D_HANDLER(F_D3DSetProjection);
D3D_HANDLER(F_D3DSetProjectionExt);
D3D_HANDLER(F_D3DSetProjectionOrtho);
D3D_HANDLER(F_D3DSetProjectionPerspective);
D3D_HANDLER(F_D3DTransformSetIdentity);
D3D_HANDLER(F_D3DTransformSetTranslation);
D3D_HANDLER(F_D3DTransformSetScaling);
D3D_HANDLER(F_D3DTransformSetRotationX);
D3D_HANDLER(F_D3DTransformSetRotationY);
D3D_HANDLER(F_D3DTransformSetRotationZ);
D3D_HANDLER(F_D3DTransformSetRotationAxis);
D3D_HANDLER(F_D3DTransformAddTranslation);
D3D_HANDLER(F_D3DTransformAddScaling);
D3D_HANDLER(F_D3DTransformAddRotationX);
D3D_HANDLER(F_D3DTransformAddRotationY);
D3D_HANDLER(F_D3DTransformAddRotationZ);
D3D_HANDLER(F_D3DTransformAddRotationAxis);
D3D_HANDLER(F_D3DTransformStackClear);
D3D_HANDLER(F_D3DTransformStackEmpty);
D3D_HANDLER(F_D3DTransformStackPush);
D3D_HANDLER(F_D3DTransformStackPop);
D3D_HANDLER(F_D3DTransformStackTop);
D3D_HANDLER(F_D3DTransformStackDiscard);
D3D_HANDLER(F_D3DTransformVertex);

// GPU states.
D3D_HANDLER(F_GpuSetBlendEnable);
D3D_HANDLER(F_GpuSetZTestEnable);
D3D_HANDLER(F_GpuSetZFunc);
D3D_HANDLER(F_GpuSetZWriteEnable);
D3D_HANDLER(F_GpuSetFog);
D3D_HANDLER(F_GpuSetCullMode);
D3D_HANDLER(F_GpuSetBlendMode);
D3D_HANDLER(F_GpuSetBlendModeExt);
D3D_HANDLER(F_GpuSetBlendModeExtSepAlpha);
D3D_HANDLER(F_GpuSetColourWriteEnable);
D3D_HANDLER(F_GpuSetAlphaTestEnable);
D3D_HANDLER(F_GpuSetAlphaTestRef);
D3D_HANDLER(F_GpuSetAlphaTestFunc);
D3D_HANDLER(F_GpuSetTexFilter);
D3D_HANDLER(F_GpuSetTexFilterExt);
D3D_HANDLER(F_GpuSetTexRepeat);
D3D_HANDLER(F_GpuSetTexRepeatExt);
D3D_HANDLER(F_GpuSetTexMipFilter);
D3D_HANDLER(F_GpuSetTexMipFilterExt);
D3D_HANDLER(F_GpuSetTexMipBias);
D3D_HANDLER(F_GpuSetTexMipBiasExt);
D3D_HANDLER(F_GpuSetTexMinMip);
D3D_HANDLER(F_GpuSetTexMinMipExt);
D3D_HANDLER(F_GpuSetTexMaxMip);
D3D_HANDLER(F_GpuSetTexMaxMipExt);
D3D_HANDLER(F_GpuSetTexMaxAniso);
D3D_HANDLER(F_GpuSetTexMaxAnisoExt);
D3D_HANDLER(F_GpuSetTexMipEnable);
D3D_HANDLER(F_GpuSetTexMipEnableExt);
D3D_HANDLER(F_GpuGetBlendEnable);
D3D_HANDLER(F_GpuGetZTestEnable);
D3D_HANDLER(F_GpuGetZFunc);
D3D_HANDLER(F_GpuGetZWriteEnable);
D3D_HANDLER(F_GpuGetFog);
D3D_HANDLER(F_GpuGetCullMode);
D3D_HANDLER(F_GpuGetBlendMode);
D3D_HANDLER(F_GpuGetBlendModeExt);
D3D_HANDLER(F_GpuGetBlendModeExtSepAlpha);
D3D_HANDLER(F_GpuGetBlendModeSrc);
D3D_HANDLER(F_GpuGetBlendModeDest);
D3D_HANDLER(F_GpuGetBlendModeSrcAlpha);
D3D_HANDLER(F_GpuGetBlendModeDestAlpha);
D3D_HANDLER(F_GpuGetColourWriteEnable);
D3D_HANDLER(F_GpuGetAlphaTestEnable);
D3D_HANDLER(F_GpuGetAlphaTestRef);
D3D_HANDLER(F_GpuGetAlphaTestFunc);
D3D_HANDLER(F_GpuGetTexFilter);
D3D_HANDLER(F_GpuGetTexFilterExt);
D3D_HANDLER(F_GpuGetTexRepeat);
D3D_HANDLER(F_GpuGetTexRepeatExt);
D3D_HANDLER(F_GpuGetTexMipFilter);
D3D_HANDLER(F_GpuGetTexMipFilterExt);
D3D_HANDLER(F_GpuGetTexMipBias);
D3D_HANDLER(F_GpuGetTexMipBiasExt);
D3D_HANDLER(F_GpuGetTexMinMip);
D3D_HANDLER(F_GpuGetTexMinMipExt);
D3D_HANDLER(F_GpuGetTexMaxMip);
D3D_HANDLER(F_GpuGetTexMaxMipExt);
D3D_HANDLER(F_GpuGetTexMaxAniso);
D3D_HANDLER(F_GpuGetTexMaxAnisoExt);
D3D_HANDLER(F_GpuGetTexMipEnable);
D3D_HANDLER(F_GpuGetTexMipEnableExt);
D3D_HANDLER(F_GpuPushState);
D3D_HANDLER(F_GpuPopState);
D3D_HANDLER(F_GpuGetState);
D3D_HANDLER(F_GpuSetState);

// Lights and models.
D3D_HANDLER(F_LightDefineAmbient);
D3D_HANDLER(F_LightDefineDirection);
D3D_HANDLER(F_LightDefinePoint);
D3D_HANDLER(F_LightEnable);
D3D_HANDLER(F_SetLighting);
D3D_HANDLER(F_LightGetAmbient);
D3D_HANDLER(F_LightGet);
D3D_HANDLER(F_GetLighting);
D3D_HANDLER(F_ModelCreate);
D3D_HANDLER(F_ModelDestroy);
D3D_HANDLER(F_ModelClear);
D3D_HANDLER(F_ModelLoad);
D3D_HANDLER(F_ModelSave);
D3D_HANDLER(F_ModelLoadBuffer);
D3D_HANDLER(F_ModelSaveBuffer);
D3D_HANDLER(F_ModelDraw);
D3D_HANDLER(F_ModelPrimitiveBegin);
D3D_HANDLER(F_ModelPrimitiveEnd);
D3D_HANDLER(F_ModelVertex);
D3D_HANDLER(F_ModelVertexColour);
D3D_HANDLER(F_ModelVertexTexture);
D3D_HANDLER(F_ModelVertexTextureColour);
D3D_HANDLER(F_ModelVertexNormal);
D3D_HANDLER(F_ModelVertexNormalColour);
D3D_HANDLER(F_ModelVertexNormalTexture);
D3D_HANDLER(F_ModelVertexNormalTextureColour);
D3D_HANDLER(F_ModelBlock);
D3D_HANDLER(F_ModelCylinder);
D3D_HANDLER(F_ModelCone);
D3D_HANDLER(F_ModelEllipsoid);
D3D_HANDLER(F_ModelWall);
D3D_HANDLER(F_ModelFloor);
