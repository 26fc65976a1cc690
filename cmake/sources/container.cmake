# Data container: the chunk passes, the link record, names, scripts, code
# records, built-in functions, constants and options, with the chunk readers
# that keep other subsystems' records until those subsystems read them.
vl_add_subsystem(container
  Files/Run/GameData.cpp
  Files/Run/GameLink.cpp
  Files/Room/Room_Main.cpp)
vl_add_subsystem(foundation
  Files/Option/Option_Main.cpp)
vl_add_subsystem(objects
  Files/Code/Code_Constant.cpp
  Files/Code/Code_ConstantBuiltins.cpp
  Files/Code/Code_Function.cpp
  Files/Code/Code_Load.cpp
  Files/Code/Code_Main.cpp
  Files/Code/Code_Variable.cpp
  Files/Script/Script_Class.cpp
  Files/Script/Script_Main.cpp
  Files/Extension/Extension_Main.cpp)
vl_add_subsystem(graphics
  Files/Graphics/Graphics_Texture.cpp
  Files/Graphics_API/Shader_Main.cpp)
vl_add_subsystem(assets
  Files/Background/Background_Main.cpp
  Files/Font/Font_Main.cpp)
vl_add_subsystem(gamecontrol
  Files/Path/Path_Main.cpp
  Files/Timeline/TimeLine_Main.cpp)
vl_add_subsystem(io
  Files/Language/Language_Main.cpp)
vl_add_subsystem(audio
  Files/Sound/Audio_Group.cpp
  Files/Sound/Audio_Main.cpp
  Files/Sound/Audio_Ogg.cpp
  Files/Sound/Audio_Debug.cpp
  Files/Sound/SoundHardware.cpp
  Files/Sound/Sound_Functions.cpp
  Files/Sound/Sound_Main.cpp)
