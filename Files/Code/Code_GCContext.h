#pragma once
// The collector's context stack: the objects being written into, which a
// collection must keep (object mode only). It sits below the code runner
// (Code_Execute.h) so that the object layer can push onto it.

class OBObjectBase;

// The objects being written into (object mode only).
void GCContextStack_Push(OBObjectBase* object);
void GCContextStack_Pop();
OBObjectBase* GCContextStack_Top();
int GCContextStack_Count();
// Turns the collector's object mode on or off (a game built for the object layer).
void GC_SetObjectMode(bool on);
bool GC_ObjectMode();

class GCContextStack_PopScope {
public:
    explicit GCContextStack_PopScope(OBObjectBase* object) { GCContextStack_Push(object); }
    ~GCContextStack_PopScope() { GCContextStack_Pop(); }
    GCContextStack_PopScope(const GCContextStack_PopScope&) = delete;
    GCContextStack_PopScope& operator=(const GCContextStack_PopScope&) = delete;
};
