// The camera projection scripts of the game, run through the game's own link
// record and helper layer on instances of the game's objects.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "GameFixture.h"

VLS_FUNCTION(vls_Script_find_camera);
VLS_FUNCTION(vls_Script_world_pos_to_screen_pos);
VLS_FUNCTION(vls_Script_screen_pos_to_world_pos);
VLS_FUNCTION(vls_Script_position_to_depth);
VLS_FUNCTION(vls_Script_set_axes);
VLS_FUNCTION(vls_Script_point_dist_3d);

namespace {

class Projection : public GameFixture {
protected:
    std::pair<double, double> ToScreen(double x, double y, double z)
    {
        Run(vls_Script_world_pos_to_screen_pos, x, y, z);
        return {harness.GetReal(caller, "res_screen_x"), harness.GetReal(caller, "res_screen_y")};
    }
    std::pair<double, double> ToWorld(double sx, double sy)
    {
        Run(vls_Script_screen_pos_to_world_pos, sx, sy);
        return {harness.GetReal(caller, "res_world_x"), harness.GetReal(caller, "res_world_y")};
    }
    double Depth(double x, double y, double z) { return Run(vls_Script_position_to_depth, x, y, z).Real(); }
};

TEST_F(Projection, FindCameraStoresTheFirstCameraOrNoone)
{
    FindCamera();
    EXPECT_EQ(harness.GetReal(caller, "camera"), camera->id);
    // The camera finds itself.
    RValue result;
    RValue_SetUndefined(&result);
    vls_Script_find_camera(camera, camera, &result, 0, nullptr);
    EXPECT_EQ(harness.GetReal(camera, "camera"), camera->id);
    EXPECT_EQ(result.val, 0.0);
    camera->markedForDeletion = 1;
    FindCamera();
    EXPECT_EQ(harness.GetReal(caller, "camera"), -4);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Projection, ThePointAtTheCameraLandsOnTheViewCentre)
{
    FindCamera();
    const double cases[][5] = {
        // rotation, zoom, yscale, zscale, camera z
        {0, 1, 0.5, 0.5, 0}, {30, 2, -0.7, 0.71, 40}, {-135, 0.5, 1, 0, -3}, {90, 3, 0.2, 0.98, 250},
    };
    for (const auto& c : cases) {
        SetCamera(c[0], c[1], c[2], c[3], c[4], 640, 480);
        auto [sx, sy] = ToScreen(400, 300, c[4]);
        EXPECT_NEAR(sx, 320, 1e-9) << c[0];
        EXPECT_NEAR(sy, 240, 1e-9) << c[0];
    }
}

TEST_F(Projection, RotationZeroExample)
{
    FindCamera();
    SetCamera(0, 1, 0.5, 0.5, 7);
    auto [sx, sy] = ToScreen(400 + 10, 300 + 20, 7 + 4);
    EXPECT_DOUBLE_EQ(sx, 400 + 10);
    EXPECT_DOUBLE_EQ(sy, 300 + 8);
    // Raising a point by one unit moves it up by zoom * zscale pixels.
    SetCamera(0, 2, 0.5, 0.25);
    EXPECT_DOUBLE_EQ(ToScreen(410, 320, 0).second - ToScreen(410, 320, 1).second, 2 * 0.25);
}

// The bits of a double: equal bits, not merely equal values (-0 and 0 differ).
uint64_t Bits(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Awkward camera values and points; each result is computed here by the
// scripts' own step order and grouping, and must match to the bit.
TEST_F(Projection, ResultsAreExactToTheBitInTheStepOrder)
{
    FindCamera();
    struct Case {
        double rotation, zoom, pitch, cz, width, height;
        float cx, cy;
        double x, y, z;
    };
    const Case cases[] = {
        {37, 1.7, -45, 12.3, 800, 600, 123.4f, -56.7f, 1000.1, -333.3, 45.6},
        {-120, 0.66, -37.5, -0.1, 1366, 767, 736.0f, 768.3f, 735.9, 768.25, 1e-7},
        {200.5, 2.3, -61, 250.25, 640, 481, -3.3f, 0.1f, -0.3, 0.7, 333.3},
        {89.999, 0.1, -1, 1e6, 1, 3, 1e5f, -1e5f, 1e-9, -1e9, -7},
        {54.2, 0.3, -73.7, 98.6, 800, 600, 1153.7f, -252.4f, -1107.0, 509.7, 284.3},
        {351.9, 2.57, -23.6, 236.4, 800, 600, 979.7f, -46.5f, 70.6, -577.7, 8.7},
    };
    // Regroupings that these rows must tell apart from the step order.
    int zoomFirstDiffers = 0, heightScaleFirstDiffers = 0;
    for (const Case& c : cases) {
        const double r = c.pitch * M_PI / 180;
        SetCamera(c.rotation, c.zoom, std::sin(r), std::cos(r), c.cz, c.width, c.height);
        camera->x = c.cx;
        camera->y = c.cy;
        auto cam = [&](const char* name) { return harness.GetReal(camera, name); };
        const double cx = c.cx, cy = c.cy, m00 = cam("m00"), m10 = cam("m10"), m01 = cam("m01"), m11 = cam("m11"),
                     zoom = cam("zoom"), yscale = cam("yscale"), zscale = cam("zscale"), cz = cam("z"),
                     width = cam("width"), height = cam("height");
        // Forward: steps 1 to 9.
        double x = c.x, y = c.y;
        x = x - cx;
        y = y - cy;
        const double xx = x;
        x = xx * m00 + y * m10;
        y = xx * m01 + y * m11;
        x = x * zoom;
        y = y * (zoom * yscale);
        x = x + width / 2;
        y = y + height / 2;
        y = y - ((c.z - cz) * zoom) * zscale;
        const auto [sx, sy] = ToScreen(c.x, c.y, c.z);
        EXPECT_EQ(Bits(sx), Bits(x)) << c.rotation << ": " << sx << " " << x;
        EXPECT_EQ(Bits(sy), Bits(y)) << c.rotation << ": " << sy << " " << y;
        // Inverse of an awkward screen point: steps 1 to 6.
        const double px = sx + 0.3, py = sy - 1.7;
        double ix = px - width / 2, iy = py - height / 2;
        iy = iy / zoom;
        iy = iy / yscale;
        ix = ix / zoom;
        const double net = ix;
        ix = net * m00 + iy * m01;
        iy = net * m10 + iy * m11;
        ix = ix + cx;
        iy = iy + cy;
        const auto [wx, wy] = ToWorld(px, py);
        EXPECT_EQ(Bits(harness.GetReal(caller, "xaxis_net")), Bits(net)) << c.rotation;
        EXPECT_EQ(Bits(wx), Bits(ix)) << c.rotation << ": " << wx << " " << ix;
        EXPECT_EQ(Bits(wy), Bits(iy)) << c.rotation << ": " << wy << " " << iy;
        // Depth: -((x m01 + y m11) zscale + z yscale).
        const double depth = -((c.x * m01 + c.y * m11) * zscale + c.z * yscale);
        EXPECT_EQ(Bits(Depth(c.x, c.y, c.z)), Bits(depth)) << c.rotation;
        // y * zoom * yscale in place of y * (zoom * yscale), and (z - cz) * (zoom * zscale)
        // in place of ((z - cz) * zoom) * zscale.
        const double rotated = (c.x - cx) * m01 + (c.y - cy) * m11;
        zoomFirstDiffers += Bits(rotated * zoom * yscale + height / 2 - ((c.z - cz) * zoom) * zscale) != Bits(y);
        heightScaleFirstDiffers += Bits(rotated * (zoom * yscale) + height / 2 - (c.z - cz) * (zoom * zscale)) != Bits(y);
    }
    EXPECT_GE(zoomFirstDiffers, 1);
    EXPECT_GE(heightScaleFirstDiffers, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Projection, TheInverseUndoesTheForwardProjectionAtTheCamerasHeight)
{
    FindCamera();
    const double points[][2] = {{400, 300}, {0, 0}, {-250.5, 1234}, {1500, -40}};
    for (double rotation : {0.0, 45.0, 200.0}) {
        SetCamera(rotation, 1.5, -0.6, 0.8, 12);
        for (const auto& p : points) {
            auto [sx, sy] = ToScreen(p[0], p[1], 12);
            auto [wx, wy] = ToWorld(sx, sy);
            EXPECT_NEAR(wx, p[0], 1e-9) << rotation;
            EXPECT_NEAR(wy, p[1], 1e-9) << rotation;
            EXPECT_DOUBLE_EQ(harness.GetReal(caller, "xaxis_net"), (sx - 400) / 1.5);
        }
    }
    // Off the camera's height the point comes back moved along the screen's
    // vertical: with rotation 0 only its y changes, by -(dz * zscale / yscale).
    SetCamera(0, 2, 0.5, 0.8, 0);
    auto [sx, sy] = ToScreen(420, 350, 10);
    auto [wx, wy] = ToWorld(sx, sy);
    EXPECT_NEAR(wx, 420, 1e-9);
    EXPECT_NEAR(wy, 350 - 10 * 0.8 / 0.5, 1e-9);
}

TEST_F(Projection, DepthDoesNotDependOnTheCamerasPosition)
{
    FindCamera();
    SetCamera(30, 2, -0.5, 0.87);
    double first = Depth(100, 200, 15);
    camera->x = -900;
    camera->y = 4321;
    harness.Set(camera, "z", 77);
    EXPECT_DOUBLE_EQ(Depth(100, 200, 15), first);
    // -((x m01 + y m11) zscale + z yscale)
    const double r = 30 * M_PI / 180;
    EXPECT_NEAR(first, -((100 * -std::sin(r) + 200 * std::cos(r)) * 0.87 + 15 * -0.5), 1e-9);
    // Nearer the bottom of the view draws later (smaller depth).
    SetCamera(0, 1, 0.5, 0.5);
    EXPECT_LT(Depth(0, 100, 0), Depth(0, 50, 0));
}

TEST_F(Projection, AnUndefinedCameraStopsWithTheOperatorError)
{
    harness.Set(caller, "camera", -4); // noone: the camera's variables read as undefined
    harness.Set(caller, "res_screen_x", 55);
    // The forward projection stops at zoom * yscale, before it writes anything.
    EXPECT_THROW(ToScreen(1, 2, 3), ScriptStopped);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "invalid type for *= lhs=undefined (type=5), rhs=undefined (type=5)");
    EXPECT_EQ(harness.GetReal(caller, "res_screen_x"), 55);
    // The inverse stops at the halving of width.
    EXPECT_THROW(ToWorld(10, 20), ScriptStopped);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "invalid type for /= lhs=undefined (type=5), rhs=2 (type=0)");
    // The depth has no operation with an undefined left operand: it is 0.
    EXPECT_EQ(Depth(5, 6, 7), 0.0);
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(Projection, PointDist3dIsZeroWhenNotAboveTheEpsilon)
{
    const double cases[][7] = {
        {0, 0, 0, 3, 4, 12, 13}, {1, 2, 3, 1, 2, 3, 0}, {0, 0, 0, 1e-11, 0, 0, 0}, {-1, -1, -1, 1, 1, 1, 3.4641015529632568},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Run(vls_Script_point_dist_3d, c[0], c[1], c[2], c[3], c[4], c[5]).Real(), c[6]) << c[3];
}

TEST_F(Projection, SetAxesBuildsTheBodyFrame)
{
    CInstance* end = harness.CreateInstance(OBJ_obj_moveable, 40, 50);
    caller->x = 40;
    caller->y = 50;
    harness.Set(caller, "z", 10);
    harness.Set(end, "z", 30); // straight above: up = (0, 0, 1)
    harness.Set(caller, "ander", end->id);
    struct Case {
        double angle;
        double side[3], forward[3];
    };
    const Case cases[] = {{0, {0, -1, 0}, {1, 0, 0}}, {90, {-1, 0, 0}, {0, -1, 0}}};
    for (const Case& c : cases) {
        Run(vls_Script_set_axes, c.angle);
        const char* side[3] = {"side_x", "side_y", "side_z"};
        const char* forward[3] = {"for_x", "for_y", "for_z"};
        const char* up[3] = {"up_x", "up_y", "up_z"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(harness.GetReal(caller, side[i]), c.side[i], 1e-12) << c.angle << " " << side[i];
            EXPECT_NEAR(harness.GetReal(caller, forward[i]), c.forward[i], 1e-12) << c.angle << " " << forward[i];
            EXPECT_DOUBLE_EQ(harness.GetReal(caller, up[i]), i == 2 ? 1 : 0);
        }
    }
    // A tilted body: up points along it and side is a unit vector across it.
    end->x = 43;
    harness.Set(end, "z", 14);
    Run(vls_Script_set_axes, 30.0);
    EXPECT_DOUBLE_EQ(harness.GetReal(caller, "up_x"), 0.6);
    EXPECT_DOUBLE_EQ(harness.GetReal(caller, "up_z"), 0.8);
    const double sx = harness.GetReal(caller, "side_x"), sy = harness.GetReal(caller, "side_y"),
                 sz = harness.GetReal(caller, "side_z");
    EXPECT_NEAR(sx * sx + sy * sy + sz * sz, 1, 1e-6);
    // The other end on the body itself: every vector is not a number.
    end->x = 40;
    harness.Set(end, "z", 10);
    Run(vls_Script_set_axes, 0.0);
    EXPECT_TRUE(std::isnan(harness.GetReal(caller, "up_x")));
    EXPECT_TRUE(std::isnan(harness.GetReal(caller, "for_y")));
    EXPECT_TRUE(errors.empty());
}

} // namespace
