// The world's edge pieces: invisible points that link into wall chains. Each
// new piece clears and relinks every piece of its rule; a destroyed piece
// clears them and has the world relink them in the next step.
#include "game/Game_World.h"

using namespace game;

VLS_FUNCTION(vls_Script_find_camera);

namespace {

// The outer rule (reach 300, every piece) or the middle rule (reach 250, middle pieces alone).
void CreatePiece(CInstance* self, CInstance* other, int object, double reach, bool sameOnly)
{
    GameCode_Set(self, VAR_next, Noone());
    GameCode_CallScript(vls_Script_find_camera, self, other);
    GameChain_Relink(self, other, object, reach, sameOnly);
    GameCode_Set(self, VAR_should_cull, GValue(1));
}
void DestroyPiece(CInstance* self, CInstance* other, int object, int worldAlarm)
{
    GameChain_Clear(self, other, object);
    GameCode_SetBuiltinOn(GValue(OBJ_world), BVAR_alarm, worldAlarm, GValue(1));
}
} // namespace

VLS_FUNCTION(vls_Object_obj_wereld_rand_Create_0)
{
    GameScript script("vls_Object_obj_wereld_rand_Create_0", result);
    CreatePiece(self, other, OBJ_obj_wereld_rand, 300, false);
    return result;
}

VLS_FUNCTION(vls_Object_obj_wereld_rand_Destroy_0)
{
    GameScript script("vls_Object_obj_wereld_rand_Destroy_0", result);
    DestroyPiece(self, other, OBJ_obj_wereld_rand, 1);
    return result;
}

// The pieces draw nothing.
VLS_FUNCTION(vls_Object_obj_wereld_rand_Draw_73)
{
    GameScript script("vls_Object_obj_wereld_rand_Draw_73", result);
    return result;
}

VLS_FUNCTION(vls_Object_obj_midden_rand_Create_0)
{
    GameScript script("vls_Object_obj_midden_rand_Create_0", result);
    CreatePiece(self, other, OBJ_obj_midden_rand, 250, true);
    return result;
}

VLS_FUNCTION(vls_Object_obj_midden_rand_Destroy_0)
{
    GameScript script("vls_Object_obj_midden_rand_Destroy_0", result);
    DestroyPiece(self, other, OBJ_obj_midden_rand, 2);
    return result;
}

VLS_FUNCTION(vls_Object_obj_midden_rand_Draw_73)
{
    GameScript script("vls_Object_obj_midden_rand_Draw_73", result);
    return result;
}
