#pragma once
// Secure map files: a map, with everything nested in it, stored as its JSON
// text in Base64 behind an 80-character signature derived from this machine's
// identifier, so that a copy made on another machine does not load. The
// signature binds the text to the machine; it does not detect changes.
//
// InitDSFunctions: the ds_* built-ins (the secure map files in Function_DsSecure), the six id
// tables and the engine's result-map and queue entry points, Ds_MarkAll (the collector's pass over
// every structure, connected at start-up), Ds_FreeAll at shutdown.
#include <string>

struct RValue;
class CInstance;

constexpr size_t DsSecure_SignatureLength = 80;

// The signature of this machine: 80 lower-case hexadecimal characters.
std::string DsSecure_Signature();
// True when the 80 characters are this machine's signature.
bool DsSecure_CheckSignature(const char* characters);

// ds_map_secure_save (map, file), ds_map_secure_load (file),
// ds_map_secure_load_buffer (buffer), ds_map_secure_save_buffer (map, buffer).
void F_DsMapSecureSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureLoad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureLoadBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureSaveBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
