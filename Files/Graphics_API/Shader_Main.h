#pragma once
// Shader records (SHDR): the chunk reader. Until the owning subsystem reads the records
// into its table, the reader checks the chunk's list and each record's name
// against the container's bounds and keeps the list for later.
#include "Files/Run/GameChunk.h"

void Shader_Load(const GameChunk& chunk);
// The list as read (empty before the chunk).
const GameDataList& Shader_Records();
// The sampler stage the batch and the recorder bind their texture to: 0 with no shader.
int Shader_BaseTextureStage();
