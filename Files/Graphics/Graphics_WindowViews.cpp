// Mapping window points through the views drawn last frame to the room and back.
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Run/GameData.h"

#include <cmath>

namespace {

// Keeps the table of view slots and converts points between window and room. A window point is
// moved past the margins around the application surface, scaled to surface pixels, made relative
// to a slot's port, then carried into the room by the camera matrix in new-format games or by the
// view rectangle and its angle otherwise. Finding the view under a point runs that mapping slot by
// slot and tests each result. It all reads shared globals at call time, so the slots, mapping
// inputs and back buffer size must be set before a point is mapped.
constexpr double kPi = 3.14159265358979323846;

// The slot <= 7 test must come before the array reads: the room has eight views but callers walk
// down from slot 31. A view drawn to a surface of its own (anything but -1) is left out of the
// mapping.
bool TakesPart(int slot)
{
    const WindowViewSlot& s = g_WindowViews.slots[slot];
    return s.inUse && slot <= 7 && g_WindowMapping.hasRoom && g_WindowMapping.viewVisible[slot] &&
           g_WindowMapping.viewSurface[slot] == -1;
}

bool AnyTakesPart()
{
    for (int slot = 0; slot < 8; ++slot)
        if (TakesPart(slot))
            return true;
    return false;
}

// The scale from window pixels to application-surface pixels along one axis.
float SurfaceScale(int surfaceSize, int clientSize, int offset, float portScale)
{
    // The margin is taken off both sides: client 1000 with offset 100 leaves 800, so a surface 400
    // wide scales by 0.5. A zero divisor gives scale 0, which collapses points to 0 instead of
    // dividing.
    const float denominator = static_cast<float>(clientSize - 2 * offset);
    if (denominator == 0.0f || portScale == 0.0f)
        return 0.0f;
    return static_cast<float>(static_cast<float>(surfaceSize) / denominator) / portScale;
}

// A point far outside the int range (a script's 1e300) converts as the
// processor's conversion does, not with undefined behaviour.
int Round(double value) { return Real_ToInt32Trunc(std::nearbyint(value)); }

} // namespace

// Reads the back buffer's size, so the device must already have one. The room, view flags, port
// scale and camera callback are left as they are.
void GR_Window_InitViewTable()
{
    g_WindowMapping.appSurfaceEnabled = true;
    g_WindowMapping.appSurfaceInUse = true;
    // Until room drawing sizes the application surface, it has the back buffer's size.
    g_WindowMapping.appSurfaceWidth = g_D3D.backBufferWidth;
    g_WindowMapping.appSurfaceHeight = g_D3D.backBufferHeight;
    g_WindowViews = WindowViewTable();
}

void GR_Window_SetViewSlot(int index, float portX, float portY, float portWidth, float portHeight, float viewX, float viewY,
                           float viewWidth, float viewHeight, float angle, int surfaceId, int cameraId)
{
    if (index < 0 || index > 31)
        return;
    WindowViewSlot& s = g_WindowViews.slots[index];
    // Counted only when the slot was free, so overwriting a used slot keeps count equal to the
    // slots in use.
    if (!s.inUse)
        ++g_WindowViews.count;
    // The struct lists the view before the port, the reverse of the parameters, so the order here
    // matters.
    s = WindowViewSlot{true, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, angle, surfaceId, cameraId};
}

void GR_Window_ClearViewSlot(int index)
{
    if (index < 0 || index > 31)
        return;
    // Only the flag is dropped; the old rectangle stays behind, so readers must check inUse first.
    // Clearing twice lowers the count once.
    WindowViewSlot& s = g_WindowViews.slots[index];
    if (s.inUse)
        --g_WindowViews.count;
    s.inUse = false;
}

void GR_Window_GetAppSurfaceRect(int* x1, int* y1, int* x2, int* y2)
{
    const int bw = g_D3D.backBufferWidth, bh = g_D3D.backBufferHeight;
    const int aw = g_WindowMapping.appSurfaceWidth, ah = g_WindowMapping.appSurfaceHeight;
    *x1 = *y1 = 0;
    *x2 = bw;
    *y2 = bh;
    // Without aspect keeping the surface fills the whole back buffer. The size test also keeps the
    // ratio below from dividing by zero.
    if (!g_D3D.keepAspect || !g_WindowMapping.appSurfaceInUse || aw <= 0 || ah <= 0)
        return;
    const float r = static_cast<float>(aw) / static_cast<float>(ah);
    // Compares the height with what the surface needs at full width. An 800x800 buffer with a
    // 640x480 surface needs 600, so the rows run from 100 to 700; a 1920x1080 buffer is too wide
    // instead and the columns run from 240 to 1680.
    if (static_cast<float>(bh) > static_cast<float>(bw) / r) {
        const float g = (static_cast<float>(ah) / static_cast<float>(aw)) * static_cast<float>(bw);
        *y1 = static_cast<int>((static_cast<float>(bh) - g) * 0.5f);
        *y2 = static_cast<int>(static_cast<float>(*y1) + g);
    } else {
        const float d = static_cast<float>(bh) * r;
        *x1 = static_cast<int>((static_cast<float>(bw) - d) * 0.5f);
        *x2 = static_cast<int>(static_cast<float>(*x1) + d);
    }
}

void GR_Window_PointToViewRoom(int slot, int x, int y, int* roomX, int* roomY)
{
    if (slot < 0 || slot > 31)
        return;
    const WindowViewSlot& s = g_WindowViews.slots[slot];
    // On these returns the outputs are not written, so callers must set them beforehand. The port
    // sides are divisors below.
    if (!s.inUse || s.portWidth == 0.0f || s.portHeight == 0.0f)
        return;
    int x1, y1, x2, y2;
    GR_Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
    const float sx = SurfaceScale(g_WindowMapping.appSurfaceWidth, g_MainWindow.clientWidth, x1, g_WindowMapping.portScaleX);
    const float sy = SurfaceScale(g_WindowMapping.appSurfaceHeight, g_MainWindow.clientHeight, y1, g_WindowMapping.portScaleY);
    // Both terms are cut to whole pixels before subtracting: scale 0.5, x 301, no margin and port
    // 20.7 give 150 - 20 = 130.
    const double px = std::trunc(static_cast<double>(sx) * (x - x1)) - std::trunc(s.portX);
    const double py = std::trunc(static_cast<double>(sy) * (y - y1)) - std::trunc(s.portY);
    if (g_GameHeader.newFormat) {
        float m[16];
        // Without a camera matrix the answer is the point relative to the port, not a room
        // position.
        if (!g_WindowMapping.cameraMatrix || !g_WindowMapping.cameraMatrix(s.cameraId, true, m)) {
            *roomX = static_cast<int>(px);
            *roomY = static_cast<int>(py);
            return;
        }
        // Maps the port to -1..1, its middle to 0, the range the inverse matrix takes. Depth
        // counts as 0, so the third matrix row is not used.
        const double nx = (px / s.portWidth) * 2.0 - 1.0, ny = (py / s.portHeight) * 2.0 - 1.0;
        *roomX = static_cast<int>(std::trunc(nx * m[0] + ny * m[4] + m[12]));
        *roomY = static_cast<int>(std::trunc(nx * m[1] + ny * m[5] + m[13]));
        return;
    }
    // Port pixels become view units: 200 in a 640 port showing a 320 view is 100, added to viewX.
    const float rx = static_cast<float>(px) * s.viewWidth / s.portWidth;
    const float ry = static_cast<float>(py) * s.viewHeight / s.portHeight;
    if (std::fabs(s.angle) < 0.0001f) {
        *roomX = Round(s.viewX + rx);
        *roomY = Round(s.viewY + ry);
        return;
    }
    // Turns about the view's centre with the opposite sign to GR_Window_RoomToViewPort, so the two
    // undo each other. At angle 90 a point 10 right of the centre lands 10 below it.
    const double a = -s.angle * kPi / 180.0;
    const double dx = rx - s.viewWidth / 2.0, dy = ry - s.viewHeight / 2.0;
    *roomX = Round(s.viewX + s.viewWidth / 2.0 + std::cos(a) * dx + std::sin(a) * dy);
    *roomY = Round(s.viewY + s.viewHeight / 2.0 - std::sin(a) * dx + std::cos(a) * dy);
}

void GR_Window_RoomToViewPort(int slot, double x, double y, int* windowX, int* windowY)
{
    *windowX = Round(x);
    *windowY = Round(y);
    if (slot < 0 || slot > 31)
        return;
    const WindowViewSlot& s = g_WindowViews.slots[slot];
    // Every early return from here on leaves the rounded room point, written above, as the answer.
    if (!s.inUse || s.viewWidth == 0.0f || s.viewHeight == 0.0f)
        return;
    if (g_GameHeader.newFormat) {
        float m[16];
        if (!g_WindowMapping.cameraMatrix || !g_WindowMapping.cameraMatrix(s.cameraId, false, m))
            return;
        // The perspective divisor; at 0 the point has no projection.
        const double w = x * m[3] + y * m[7] + m[15];
        if (w == 0.0)
            return;
        *windowX = static_cast<int>(std::trunc((((x * m[0] + y * m[4] + m[12]) / w) * 0.5 + 0.5) * s.portWidth + s.portX));
        *windowY = static_cast<int>(std::trunc((((x * m[1] + y * m[5] + m[13]) / w) * 0.5 + 0.5) * s.portHeight + s.portY));
        return;
    }
    const double px = (x - s.viewX) * s.portWidth / s.viewWidth;
    const double py = (y - s.viewY) * s.portHeight / s.viewHeight;
    if (std::fabs(s.angle) < 0.01f) {
        *windowX = Round(s.portX + px);
        *windowY = Round(s.portY + py);
        return;
    }
    const double a = s.angle * kPi / 180.0;
    const double dx = px - s.portWidth / 2.0, dy = py - s.portHeight / 2.0;
    *windowX = Round(s.portX + s.portWidth / 2.0 + std::cos(a) * dx + std::sin(a) * dy);
    *windowY = Round(s.portY + s.portHeight / 2.0 - std::sin(a) * dx + std::cos(a) * dy);
}

namespace {

// Whether a window point, mapped through the slot, falls inside it.
bool SlotHit(int slot, int x, int y, int roomX, int roomY)
{
    const WindowViewSlot& s = g_WindowViews.slots[slot];
    if (g_GameHeader.newFormat) {
        int x1, y1, x2, y2;
        GR_Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
        const float sx = SurfaceScale(g_WindowMapping.appSurfaceWidth, g_MainWindow.clientWidth, x1, g_WindowMapping.portScaleX);
        const float sy = SurfaceScale(g_WindowMapping.appSurfaceHeight, g_MainWindow.clientHeight, y1, g_WindowMapping.portScaleY);
        const double px = std::trunc(static_cast<double>(sx) * x), py = std::trunc(static_cast<double>(sy) * y);
        return s.portX <= px && px < s.portX + s.portWidth && s.portY <= py && py < s.portY + s.portHeight;
    }
    // The right and bottom edges are excluded, so views side by side do not both claim the shared
    // edge: a view at 0, 320 wide, takes 0 to 319.
    return s.viewX <= roomX && roomX < s.viewX + s.viewWidth && s.viewY <= roomY && roomY < s.viewY + s.viewHeight;
}

} // namespace

int GR_Window_ViewAtPoint(int x, int y)
{
    if (!g_WindowMapping.hasRoom || !AnyTakesPart())
        return -1;
    // Walks from the highest slot down, so where views overlap the higher slot wins.
    for (int slot = 31; slot >= 0; --slot) {
        if (!TakesPart(slot))
            continue;
        // Preset because the mapping may return without writing.
        int rx = 0, ry = 0;
        GR_Window_PointToViewRoom(slot, x, y, &rx, &ry);
        if (SlotHit(slot, x, y, rx, ry))
            return slot;
    }
    return -1;
}

void GR_Window_PointToRoom(int x, int y, int* roomX, int* roomY)
{
    if (g_WindowMapping.hasRoom && AnyTakesPart()) {
        for (int slot = 31; slot >= 0; --slot) {
            if (!TakesPart(slot))
                continue;
            GR_Window_PointToViewRoom(slot, x, y, roomX, roomY);
            if (SlotHit(slot, x, y, *roomX, *roomY))
                return;
        }
        // No view holds the point: the outputs keep the last mapping made, from the lowest slot
        // tried, so a point outside the views still gets a position.
        return;
    }
    int x1, y1, x2, y2;
    GR_Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
    // With no view taking part the whole room is stretched over the client area inside the
    // margins: room 640 on client 1280 turns x 300 into 150. With no room the scale stays 1 and
    // only the margin is removed.
    double s = 1.0, t = 1.0;
    if (g_WindowMapping.hasRoom) {
        const int cw = g_MainWindow.clientWidth - 2 * x1, ch = g_MainWindow.clientHeight - 2 * y1;
        s = cw != 0 ? static_cast<double>(g_WindowMapping.roomWidth) / cw : 0.0;
        t = ch != 0 ? static_cast<double>(g_WindowMapping.roomHeight) / ch : 0.0;
    }
    *roomX = static_cast<int>(std::trunc((x - x1) * s));
    *roomY = static_cast<int>(std::trunc((y - y1) * t));
}
