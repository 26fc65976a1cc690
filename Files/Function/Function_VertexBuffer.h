#pragma once
// The vertex_format_ and vertex_ built-ins: formats built element by element,
// vertex buffers written value by value (by a checking or, in release mode, a
// fast set of writers), made from byte buffers, frozen into device buffers and
// submitted to the vertex batch.
void VertexFormat_RegisterFunctions();
void VertexBuffer_RegisterFunctions();
// Binds the writers, vertex_submit and vertex_freeze to the checking handlers
// (true) or the fast ones (false).
void VertexBuffer_SelectWriters(bool validating);
// Runner end: the device buffers, the vertex buffers and the formats.
void VertexBuffer_Shutdown();
