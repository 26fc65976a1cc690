#pragma once
// Saving buffer ranges to files and loading files into buffers as requests
// delivered at the asynchronous stage (event subtype 72, "id", "status",
// "error"), alone (group "default") or gathered in a named group whose files
// share a folder.
#include "Files/Code/Code_Value.h"

class CInstance;

void F_BufferSaveAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferLoadAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferAsyncGroupBegin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferAsyncGroupEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferAsyncGroupOption(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Closes an open group and drops its pending files (the runner's shutdown).
void BufferAsync_Reset();
