#pragma once
// TEMPORARY until the registration branch lands: its helpers' declarations.
#include <cstddef>
#include <cstdint>
struct RValue;
void RValue_MakeRealArray(RValue* result, int32_t count, const double* reals);
void Text_FromValue(const RValue* v, size_t initialSize, char** text);
bool TextureHandle_GetUvs(int64_t value, double uvs[8]);
