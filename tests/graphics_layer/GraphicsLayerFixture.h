#pragma once
// The graphics layer on the recording device: a headless main window (null
// backend) and the device made by the real start-up, with the debug and
// silent consoles captured.
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowIntake.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/CommandLine.h"
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"
#include "Host/Window/HostWindow.h"
#include "support/RecordingConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

class GraphicsLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_debug = dbg_csol;
        m_silent = silent_csol;
        dbg_csol = &debug;
        silent_csol = &silent;
        g_Options = CommandLineOptions();
        g_Options.headless = true;
        g_GameHeader = GameHeader();
        g_GameOptions = GameOptions();
        g_D3D = D3DState();
        g_WindowMapping = WindowMappingInputs();
        HostGraphics_SetRecordingFaults(Host::RecordingFaults());
        GR_Window_ResetIntake();
        GR_Graphics_InitState();
    }

    void TearDown() override
    {
        GR_D3D_Shutdown();
        // The window started the gamepads; the runner ends them with the input.
        Gamepad_Shutdown();
        GR_Window_Destroy();
        HostWindow_Shutdown();
        HostGraphics_SetRecordingFaults(Host::RecordingFaults());
        GR_Window_ResetIntake();
        g_D3D = D3DState();
        dbg_csol = m_debug;
        silent_csol = m_silent;
    }

    // The window and the device for a game of that size and header flags.
    bool Start(int width = 640, int height = 480, uint32_t flags = 0)
    {
        g_GameHeader.infoFlags = flags;
        g_GameHeader.windowWidth = static_cast<uint32_t>(width);
        g_GameHeader.windowHeight = static_cast<uint32_t>(height);
        if (!GR_Window_Create(width, height))
            return false;
        return GR_D3D_Init(width, height, flags);
    }

    Host::GraphicsDevice* Device() { return GR_D3D_Device(); }
    const std::vector<Host::RecordedCall>& Calls() { return *HostGraphics_RecordedCalls(Device()); }
    void ClearCalls() { HostGraphics_ClearRecordedCalls(Device()); }
    size_t Count(Host::RecordedCall::Kind kind) { return HostGraphics_CountRecordedCalls(Device(), kind); }

    // The (state, value) pairs of the SetRenderState calls recorded since the last clear.
    std::vector<std::pair<uint32_t, uint32_t>> RenderStatesSent()
    {
        std::vector<std::pair<uint32_t, uint32_t>> sent;
        for (const Host::RecordedCall& call : Calls())
            if (call.kind == Host::RecordedCall::Kind::SetRenderState)
                sent.emplace_back(call.args[0], call.args[1]);
        return sent;
    }

    RecordingConsole debug;
    RecordingConsole silent;

private:
    tagIConsole* m_debug = nullptr;
    tagIConsole* m_silent = nullptr;
};
