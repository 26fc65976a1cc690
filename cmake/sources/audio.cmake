# OBOpenAL: the engine's own OpenAL-like library (contexts, sources, buffers,
# panning, the mixer, the output devices) and WAV images into buffers.
vl_add_subsystem(audio
  Files/Sound/OBOpenAL/ALBuffer.cpp
  Files/Sound/OBOpenAL/ALCdevice.cpp
  Files/Sound/OBOpenAL/ALCdevice_host.cpp
  Files/Sound/OBOpenAL/ALCdevice_null.cpp
  Files/Sound/OBOpenAL/ALContext.cpp
  Files/Sound/OBOpenAL/ALPanning.cpp
  Files/Sound/OBOpenAL/ALu.cpp
  Files/Sound/OBOpenAL/alut.cpp
)
