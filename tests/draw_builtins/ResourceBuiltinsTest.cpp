// The sprite, background, font and sound built-ins of the resource group on a
// game's container: missing ids and their results, the argument-count forms,
// copies and their refusals by sprite kind, the prefetch and flush texts,
// saved strips, sprite fonts and the sounds of the audio engine.
#include <array>
#include <cmath>
#include <fstream>

#include "DrawBuiltinsFixture.h"
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/IO/Http_Request.h"
#include "Files/IO/LoadSave.h"
#include "Host/Http/HostHttp.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/GameFile.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "TexturePages.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/LoopbackHttpServer.h"
#include "support/PictureTest.h"
#include "support/TestPaths.h"
#include "support/VectorBlock.h"
#include "support/WavImage.h"

namespace {

using harness::Num;
using harness::Str;
using harness::Undefined;

// The container's sprites and background.
constexpr int kSolid = 0, kVector = 1, kSkeleton = 2, kThree = 3, kBackground = 0;

// Builds a script array holding elements[i] at index i, all in the first row, because
// Array_SetValue takes one flat index and the second row starts only at ARRAY_ROW_STRIDE. An empty
// list gives an array in which no element was set.
RValue Array(const std::vector<RValue>& elements)
{
    // The value is marked as an array, with its flags cleared, before RefArray_Create and
    // Array_SetValue are given its address. A local RValue holds indeterminate data until these
    // fields are written.
    RValue array;
    array.flags = 0;
    array.kind = KIND_ARRAY;
    array.pRefArray = RefArray_Create(&array);
    for (size_t i = 0; i < elements.size(); ++i) {
        // The input is const and Array_SetValue takes the address of a modifiable value, so a
        // local stands in for the element. It is released once it has been stored.
        RValue element = elements[i];
        Array_SetValue(&array, &element, int32_t(i));
        RValue_Release(&element);
    }
    return array;
}

// Runs the resource built-ins against a small game that is loaded anew for each test. Sprites and
// backgrounds are addressed by their position in the container, so kSolid to kSkeleton, kThree and
// kBackground must stay in step with the lists filled in SetUp. Files the tests write or save go
// to a temporary folder that serves as the save area.
class ResourceBuiltinsTest : public DrawBuiltinsTest {
protected:
    // The base class opens a frame and registers the graphics group. This override then redirects
    // the save area, loads and starts the game, and replaces the harness by one holding the
    // resource group. The ASSERT macros return from SetUp at the first failure, so the later steps
    // can count on the earlier ones.
    void SetUp() override
    {
        DrawBuiltinsTest::SetUp();
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
        // The old prefix has to be read before it is overwritten, since TearDown puts it back for
        // the tests that follow.
        savedPrefix = Platform_GetSavePrePend();
        // The slash matters: Write and the tests form paths as folder + name with no separator of
        // their own.
        folder = TestPaths::MakeTempDir("resource_builtins") + "/";
        Platform_SetSavePrePend(folder);
        vlpack::GameDescription game;
        vlpack::Image page;
        page.width = 128, page.height = 64;
        // The page is 128 * 64 * 4 = 32768 bytes of 255, so every pixel is opaque white.
        // ADuplicatedDataBackgroundIsABitmapOfItsOwn relies on this when it expects 0xFFFFFFFF
        // from a copy read back from the page.
        page.rgba.assign(size_t(page.width) * page.height * 4, 255);
        game.textures = {{0, 0, vlpack::EncodePng(page)}};
        // Five entries side by side: four of 16x16 at x 0, 16, 32 and 48, then one of 32x32 at x
        // 64. Sprites and the background refer to them by index, so inserting one in the middle
        // shifts every later reference.
        game.texturePages = {Entry(0, 0, 16, 16), Entry(16, 0, 16, 16), Entry(32, 0, 16, 16), Entry(48, 0, 16, 16),
                             Entry(64, 0, 32, 32)};
        // The order here sets the ids: solid 0, vector 1, skeleton 2, three 3. Only the solid and
        // the three-frame sprite list page entries; the vector and skeleton ones have no frames,
        // which several tests depend on. SpriteOf sets the box to the whole picture, so a 16 wide
        // sprite has its right edge at 15.
        game.sprites = {SpriteOf("spr_solid", 16, 16, {0}), SpriteOf("spr_vector", 16, 16, {}, 1),
                        SpriteOf("spr_skeleton", 16, 16, {}, 2), SpriteOf("spr_three", 16, 16, {1, 2, 3})};
        vlpack::Background background;
        background.name = "bg_block";
        // Entry 4 is the 32x32 one, which is why the tests expect this background to be 32 wide.
        background.entry = 4;
        game.backgrounds = {background};
        game.audioFiles = {SquareWav(8000, 0.1, 440, 8000)};
        vlpack::Sound tone;
        // audioIndex 0 points to the only element of audioFiles above, and the sound itself gets
        // id 0 as the only one in its list.
        tone.name = "snd_tone", tone.fileName = "tone.wav", tone.audioIndex = 0;
        game.sounds = {tone};
        // One object and one placed instance of it give the tests a live instance, needed to see
        // whether changing a sprite marks collision boxes stale.
        game.objects = {MakeObject("obj", {})};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001, 50, 50)})};
        // The base class's harness goes before the game is loaded. Assigning the new one directly
        // would construct it while the old one still existed, so the two registrations would
        // overlap.
        builtins.reset();
        ASSERT_TRUE(game_.Load(game)) << game_.Error();
        game_.Start();
        // From here on only the resource group is registered, and Call in the base class reaches
        // it through the same pointer.
        builtins = std::make_unique<BuiltinHarness>(
            std::initializer_list<BuiltinHarness::RegisterGroup>{InitResourceFunctions});
        // The instance belongs to the running game and is valid only until game_.End(). Call
        // passes a null instance unless a test hands this one over.
        self = game_.FirstInstanceOf(0);
        ASSERT_NE(self, nullptr);
        // Loading and starting the game may already have used the recording device, so its record
        // is emptied before the test begins.
        ClearCalls();
    }
    // Undoes SetUp in reverse: harness, game, save prefix, then the base class. The base resets
    // the same pointer again, which does nothing once it is empty.
    void TearDown() override
    {
        builtins.reset();
        game_.End();
        Platform_SetSavePrePend(savedPrefix);
        DrawBuiltinsTest::TearDown();
    }
    // For calls expected to answer without a report: a report fails the test and its first text is
    // shown. Console text does not count as a report, so a call that prints a line can still pass
    // here. Where a report is expected, use Call and compare its reports.
    double Number(const std::string& name, std::vector<RValue> args)
    {
        BuiltinCall call = Call(name, std::move(args));
        EXPECT_TRUE(call.Quiet()) << name << ": " << (call.reports.empty() ? "" : call.reports[0]);
        return call.Real();
    }
    // Puts raw bytes into the save area, where the built-ins look up plain file names. The stream
    // is a temporary, closed at the end of the statement, so the file is complete before the next
    // call reads it. Binary mode keeps bytes such as 0x0A unchanged on Windows.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(folder + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A PNG of the size, every pixel the colour (red, green, blue, alpha).
    void WritePng(const std::string& name, uint32_t width, uint32_t height, std::array<uint8_t, 4> rgba)
    {
        vlpack::Image image;
        image.width = width, image.height = height;
        // One four-byte group is appended for each pixel, so the buffer ends at width * height * 4
        // bytes, the size the given dimensions call for.
        for (uint32_t i = 0; i < width * height; ++i)
            image.rgba.insert(image.rgba.end(), rgba.begin(), rgba.end());
        Write(name, vlpack::EncodePng(image));
    }
    // A run-time sprite of frames of the size, each its own colour.
    int32_t PixelSprite(int width, int height, int frames)
    {
        // The slot is made first and filled below, so the returned index is already in the sprite
        // table when the pixels are loaded.
        const int32_t index = Sprite_AddNew();
        // The frames lie side by side in one strip, so a row is width * frames pixels long. Three
        // frames of 4x4 need a buffer of 12 * 4 = 48 pixels.
        std::vector<uint32_t> pixels(size_t(width) * size_t(frames) * size_t(height));
        // x / width is the frame number, so frame 0 gets 0x30, frame 1 gets 0x60 and frame 3 gets
        // 0xC0 in the low byte, which is blue; the top byte makes the pixel opaque. A sixth frame
        // would give 0x120 and spill into the next channel, so keep to five or fewer if the
        // colours are to be told apart.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * frames; ++x)
                pixels[size_t(y) * size_t(width * frames) + size_t(x)] = 0xFF000000u | uint32_t(0x30 * (x / width + 1));
        // The first size passed is the width of the whole strip, not of one frame; the frame count
        // tells the loader how to divide it.
        EXPECT_TRUE(Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), width * frames,
                                                      height, frames, false, false, false, 0, 0, true));
        return index;
    }

    // The group registered again as a game of that data-format version and format flag registers it.
    void RegisterAs(int runnerVersion, bool newFormat)
    {
        // As in SetUp, the old harness must be gone before the new one registers.
        builtins.reset();
        // The built-in list depends on the header only at registration, so the two fields are
        // changed just for that moment. Restoring them afterwards leaves the loaded game running
        // under its own header, while the chosen list stays in force until the test ends.
        const GameHeader saved = g_GameHeader;
        g_GameHeader.runnerVersion = runnerVersion;
        g_GameHeader.newFormat = newFormat;
        builtins = std::make_unique<BuiltinHarness>(
            std::initializer_list<BuiltinHarness::RegisterGroup>{InitResourceFunctions});
        g_GameHeader = saved;
    }

    GameHarness game_;
    // Null until SetUp has started the game, and not owned by the fixture.
    CInstance* self = nullptr;
    // The first is the prefix to restore, the second the temporary save folder including its
    // closing slash.
    std::string savedPrefix, folder;
};

// Fourteen queries are tried with five bad ids, 70 calls in all, and each must answer -1 without a
// report. The existence test and the two name queries have other answers for a missing sprite, 0
// and a fixed text, and so are checked apart. A valid id at the end shows that the queries do read
// real data.
TEST_F(ResourceBuiltinsTest, SpriteQueriesOfMissingSpritesAnswerMinusOne)
{
    const char* queries[] = {"sprite_get_number",    "sprite_get_width",     "sprite_get_height",
                             "sprite_get_transparent", "sprite_get_smooth",  "sprite_get_preload",
                             "sprite_get_xoffset",   "sprite_get_yoffset",   "sprite_get_bbox_mode",
                             "sprite_get_bbox_left", "sprite_get_bbox_right", "sprite_get_bbox_top",
                             "sprite_get_bbox_bottom", "sprite_get_precise"};
    // Besides a negative id and one past the table, the list has both ends of the 32-bit range and
    // a number far outside it, so turning the double into an index must not land on one of the
    // four sprites.
    const double missing[] = {-1, 99, 2147483647.0, -2147483648.0, 1e12};
    for (const char* query : queries)
        for (double id : missing)
            EXPECT_EQ(Number(query, {Num(id)}), -1) << query << " " << id;
    for (double id : missing) {
        EXPECT_EQ(Number("sprite_exists", {Num(id)}), 0) << id;
        EXPECT_EQ(Call("sprite_name", {Num(id)}).Text(), "<undefined>") << id;
        EXPECT_EQ(Call("sprite_get_name", {Num(id)}).Text(), "<undefined>") << id;
    }
    // NaN reads as some index: whatever it names, the answer is a number.
    EXPECT_FALSE(std::isnan(Number("sprite_get_width", {Num(NAN)})));

    EXPECT_EQ(Number("sprite_exists", {Num(kThree)}), 1);
    EXPECT_EQ(Call("sprite_get_name", {Num(kThree)}).Text(), "spr_three");
    EXPECT_EQ(Number("sprite_get_number", {Num(kThree)}), 3);
    EXPECT_EQ(Number("sprite_get_width", {Num(kThree)}), 16);
    // The right edge is inclusive: SpriteOf stores width - 1, here 16 - 1.
    EXPECT_EQ(Number("sprite_get_bbox_right", {Num(kThree)}), 15);
    EXPECT_EQ(Number("sprite_get_transparent", {Num(kThree)}), 1);
}

// The same name accepts two argument lists. Six arguments are file, frame count, two flags and the
// origin, and leave precise and preload at 0. Eight arguments put precise before those flags and
// preload after them. The tests tell the forms apart by giving the flags different values and
// reading them back.
TEST_F(ResourceBuiltinsTest, SpriteAddTakesItsFlagsByArgumentCount)
{
    WritePng("block.png", 8, 4, {255, 0, 0, 255});
    // The bytes begin like a PNG and then stop being one, so the file is found and opened but
    // cannot be decoded.
    Write("junk.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    const int32_t six = int32_t(Number("sprite_add", {Str("block.png"), Num(2), Num(0), Num(0), Num(1), Num(2)}));
    // The container takes ids 0 to 3, so the first sprite added at run time must be at least 4.
    ASSERT_GE(six, 4);
    EXPECT_EQ(Number("sprite_get_precise", {Num(six)}), 0);
    EXPECT_EQ(Number("sprite_get_preload", {Num(six)}), 0);
    EXPECT_EQ(Number("sprite_get_number", {Num(six)}), 2);
    // The picture is 8 wide and was asked for as two frames, so each frame is 8 / 2 = 4 wide.
    EXPECT_EQ(Number("sprite_get_width", {Num(six)}), 4);
    EXPECT_EQ(Number("sprite_get_xoffset", {Num(six)}), 1);
    EXPECT_EQ(Number("sprite_get_yoffset", {Num(six)}), 2);
    const int32_t eight = int32_t(
        Number("sprite_add", {Str("block.png"), Num(1), Num(1), Num(0), Num(0), Num(1), Num(0), Num(0)}));
    EXPECT_EQ(eight, six + 1);
    EXPECT_EQ(Number("sprite_get_precise", {Num(eight)}), 1);
    EXPECT_EQ(Number("sprite_get_preload", {Num(eight)}), 1);
    EXPECT_EQ(Number("sprite_get_transparent", {Num(eight)}), 0);

    // Files that are missing or do not decode and names outside the save area
    // answer -1 and add nothing.
    const int count = Sprite_Count();
    for (const char* name : {"missing.png", "junk.png", "../escape.png"})
        EXPECT_EQ(Number("sprite_add", {Str(name), Num(1), Num(0), Num(0), Num(0), Num(0)}), -1) << name;
    EXPECT_EQ(Sprite_Count(), count);
}

// The results tell the failures apart: -1 for a missing sprite or a wrong number of arguments, 0
// for a file that is not there, 1 for success. This list takes seven arguments; the nine-argument
// form is exercised in OnlySpriteAddReadsVectorFiles.
TEST_F(ResourceBuiltinsTest, SpriteReplaceNeedsTheSpriteAndOneOfItsTwoCounts)
{
    WritePng("wide.png", 20, 10, {0, 0, 255, 255});
    EXPECT_EQ(Number("sprite_replace", {Num(99), Str("wide.png"), Num(1), Num(0), Num(0), Num(0), Num(0)}), -1);
    // Eight arguments: -1 and the sprite unchanged.
    EXPECT_EQ(Number("sprite_replace",
                     {Num(kSolid), Str("wide.png"), Num(1), Num(0), Num(0), Num(0), Num(0), Num(0)}),
              -1);
    // Still the container's 16 and not the file's 20, so the refused call did not load the picture
    // before counting its arguments.
    EXPECT_EQ(Number("sprite_get_width", {Num(kSolid)}), 16);
    EXPECT_EQ(Number("sprite_replace", {Num(kSolid), Str("missing.png"), Num(1), Num(0), Num(0), Num(0), Num(0)}), 0);
    EXPECT_EQ(Number("sprite_replace", {Num(kSolid), Str("wide.png"), Num(1), Num(0), Num(0), Num(3), Num(4)}), 1);
    EXPECT_EQ(Number("sprite_get_width", {Num(kSolid)}), 20);
    // Precise reads 1 though no argument asked for it, unlike the six-argument sprite_add, which
    // leaves it 0.
    EXPECT_EQ(Number("sprite_get_precise", {Num(kSolid)}), 1);
    EXPECT_EQ(Number("sprite_get_xoffset", {Num(kSolid)}), 3);
    // Replacing changes the picture and settings in place: the id and the name stay, so lookups by
    // name still find the sprite.
    EXPECT_EQ(Call("sprite_get_name", {Num(kSolid)}).Text(), "spr_solid");
}

// Fixes the order of the checks as well as their texts: first both ids must exist, then neither
// may be a vector sprite, then neither may be a skeleton sprite, with the destination looked at
// before the source each time. Changing the order changes which message a game sees.
TEST_F(ResourceBuiltinsTest, CopiesRefuseMissingVectorAndSkeletonSpritesInOrder)
{
    // A plain bitmap sprite for the side that is meant to be acceptable, so that only the other
    // side can cause the refusal.
    const int32_t own = PixelSprite(4, 4, 1);
    struct Case {
        const char* name;
        int destination, source;
        const char* report;
    } cases[] = {
        {"sprite_assign", 99, kSolid, "Cannot assign to or from non-existing sprite"},
        {"sprite_assign", kSolid, -5, "Cannot assign to or from non-existing sprite"},
        {"sprite_assign", kVector, kSkeleton,
         "sprite_assign: not supported for vector sprites - destination sprite is a vector sprite"},
        {"sprite_assign", kSkeleton, kVector,
         "sprite_assign: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_assign", kSkeleton, own,
         "sprite_assign: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {"sprite_assign", own, kSkeleton,
         "sprite_assign: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
        {"sprite_merge", own, 99, "Cannot merge to or from non-existing sprite"},
        {"sprite_merge", kVector, own,
         "sprite_merge: not supported for vector sprites - destination sprite is a vector sprite"},
        {"sprite_merge", own, kVector, "sprite_merge: not supported for vector sprites - source sprite is a vector sprite"},
        {"sprite_merge", kSkeleton, own,
         "sprite_merge: not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {"sprite_merge", own, kSkeleton,
         "sprite_merge: not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    // The mixed pairs settle the order. With a skeleton destination and a vector source the report
    // names the source, so the vector check of both sides runs before any skeleton check.
    for (const Case& c : cases) {
        BuiltinCall call = Call(c.name, {Num(c.destination), Num(c.source)});
        // The whole list is compared, so the call must stop at its first refusal; a second report
        // would fail the test.
        EXPECT_EQ(call.reports, std::vector<std::string>{c.report}) << c.name << " " << c.destination << " " << c.source;
        EXPECT_EQ(call.Kind(), KIND_UNDEFINED);
    }
    // A good assign copies the source; a merge appends its frames.
    EXPECT_TRUE(Call("sprite_assign", {Num(own), Num(kThree)}).Quiet());
    // The sprite had one frame and now has the three of the source, so assigning replaces frames
    // instead of adding them.
    EXPECT_EQ(Number("sprite_get_number", {Num(own)}), 3);
    // New pixel sprites are used because own has just taken over the frames of a container sprite.
    // One frame plus two must give three.
    const int32_t other = PixelSprite(4, 4, 2);
    const int32_t target = PixelSprite(4, 4, 1);
    EXPECT_TRUE(Call("sprite_merge", {Num(target), Num(other)}).Quiet());
    EXPECT_EQ(Number("sprite_get_number", {Num(target)}), 3);
}

// A missing sprite is answered with -1 and no report, while an unsupported kind is reported and
// leaves the result untouched. Callers therefore cannot rely on -1 alone to detect a failed copy.
TEST_F(ResourceBuiltinsTest, DuplicateAndDeleteAnswerForMissingAndOtherKinds)
{
    EXPECT_EQ(Number("sprite_duplicate", {Num(99)}), -1);
    BuiltinCall vector = Call("sprite_duplicate", {Num(kVector)});
    EXPECT_EQ(vector.reports, std::vector<std::string>{"sprite_duplicate: not supported for vector sprites"});
    EXPECT_EQ(vector.Kind(), KIND_UNDEFINED) << "the result is left as the caller set it";
    BuiltinCall skeleton = Call("sprite_duplicate", {Num(kSkeleton)});
    EXPECT_EQ(skeleton.reports, std::vector<std::string>{"sprite_duplicate: not supported for skeleton based sprites"});
    EXPECT_EQ(skeleton.Kind(), KIND_UNDEFINED);

    const int32_t copy = int32_t(Number("sprite_duplicate", {Num(kThree)}));
    // The copy takes a new slot at the end of the table.
    EXPECT_EQ(copy, Sprite_Count() - 1);
    EXPECT_EQ(Number("sprite_get_number", {Num(copy)}), 3);
    EXPECT_EQ(Number("sprite_delete", {Num(copy)}), 1);
    // Deleting the same id twice answers 1 and then -1, so a deleted slot is treated like an id
    // that never existed.
    EXPECT_EQ(Number("sprite_delete", {Num(copy)}), -1);
    EXPECT_EQ(Number("sprite_exists", {Num(copy)}), 0);
    EXPECT_EQ(Number("sprite_delete", {Num(-2147483648.0)}), -1);
}

// An instance caches its collision box, and bboxDirty says that the cache is out of date. Setters
// that change the sprite's offset, box or mask must raise the flag for instances using it, or
// collisions would go on using the old box. The test clears the flag with RefreshBox and then
// watches a setter raise it.
TEST_F(ResourceBuiltinsTest, SettingsChangeTheSpriteAndStaleTheBoxesOfItsInstances)
{
    // The instance must show the sprite being changed, otherwise the setters would have no reason
    // to touch its box.
    self->spriteIndex = kThree;
    self->RefreshBox();
    ASSERT_EQ(self->bboxDirty, 0);
    EXPECT_TRUE(Call("sprite_set_offset", {Num(kThree), Num(8), Num(4)}).Quiet());
    EXPECT_EQ(self->bboxDirty, 1) << "the box is recomputed before the next collision test";
    EXPECT_EQ(Number("sprite_get_xoffset", {Num(kThree)}), 8);
    EXPECT_EQ(Number("sprite_get_yoffset", {Num(kThree)}), 4);

    // The flag is still 1 from the previous setter. Without clearing it here the next check would
    // pass even if sprite_set_bbox_mode did nothing.
    self->RefreshBox();
    EXPECT_TRUE(Call("sprite_set_bbox_mode", {Num(kThree), Num(2)}).Quiet());
    EXPECT_EQ(self->bboxDirty, 1);
    // The arguments run left, top, right, bottom. The four values all differ, so swapping any two
    // would show in the queries below. The mode set just before stays 2.
    EXPECT_TRUE(Call("sprite_set_bbox", {Num(kThree), Num(1), Num(2), Num(10), Num(11)}).Quiet());
    EXPECT_EQ(Number("sprite_get_bbox_mode", {Num(kThree)}), 2);
    EXPECT_EQ(Number("sprite_get_bbox_left", {Num(kThree)}), 1);
    EXPECT_EQ(Number("sprite_get_bbox_top", {Num(kThree)}), 2);
    EXPECT_EQ(Number("sprite_get_bbox_right", {Num(kThree)}), 10);
    EXPECT_EQ(Number("sprite_get_bbox_bottom", {Num(kThree)}), 11);

    EXPECT_TRUE(Call("sprite_set_precise", {Num(kThree), Num(1)}).Quiet());
    EXPECT_EQ(Number("sprite_get_precise", {Num(kThree)}), 1);
    // Precise goes back to 0 here, which gives the later check after sprite_collision_mask
    // something to prove: the 1 read there must come from that call.
    EXPECT_TRUE(Call("sprite_set_precise", {Num(kThree), Num(0)}).Quiet());
    EXPECT_EQ(Number("sprite_get_precise", {Num(kThree)}), 0);
    EXPECT_EQ(Call("sprite_set_precise", {Num(kVector), Num(1)}).reports,
              std::vector<std::string>{"sprite_set_precise: can't set precise collision on vector sprite with no "
                                       "collision masks generated"});
    // A sprite without frames gets no mask (the vector sprite has none).
    EXPECT_TRUE(Call("sprite_collision_mask", {Num(kVector), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0),
                                               Num(0)})
                    .Quiet());
    // Clears the flag once more so that the mask call below is what raises it.
    self->RefreshBox();
    EXPECT_TRUE(Call("sprite_collision_mask", {Num(kThree), Num(1), Num(2), Num(0), Num(0), Num(7), Num(7), Num(0),
                                               Num(0)})
                    .Quiet());
    EXPECT_EQ(Number("sprite_get_precise", {Num(kThree)}), 1);
    EXPECT_EQ(self->bboxDirty, 1);
    // Missing sprites: nothing at all.
    for (const char* name : {"sprite_set_offset", "sprite_set_bbox_mode"})
        EXPECT_TRUE(Call(name, {Num(99), Num(1), Num(1)}).Quiet()) << name;
    // Settings without a cache answer 0.
    EXPECT_EQ(Number("sprite_set_cache_size", {Num(kThree), Num(10)}), 0);
    EXPECT_EQ(Number("sprite_get_tpe", {Num(kThree), Num(0)}), 0);
}

// These built-ins speak through their result and the console, not through reports. A missing id
// prints a line but still answers 0, while a vector sprite or an argument that is not an array
// answers -1. In the array forms a bad or missing element is named and skipped, and the rest is
// still handled, whereas a vector sprite ends the call.
TEST_F(ResourceBuiltinsTest, PrefetchAndFlushSayWhatTheyCouldNotDo)
{
    struct Case {
        const char* name;
        std::vector<RValue> args;
        double result;
        std::string console;
    } cases[] = {
        {"sprite_prefetch", {Num(kThree)}, 0, ""},
        {"sprite_prefetch", {Num(99)}, 0, "sprite_prefetch: Sprite id 99 not found\n"},
        {"sprite_prefetch", {Num(kVector)}, -1, "sprite_prefetch: not supported for vector sprites (sprite id 1)\n"},
        {"sprite_flush", {Num(kThree)}, 0, ""},
        {"sprite_flush", {Num(99)}, 0, "sprite_flush: Sprite id 99 not found\n"},
        {"sprite_flush", {Num(kVector)}, -1, "sprite_flush: not supported for vector sprites (sprite id 1)\n"},
        {"sprite_prefetch_multi", {Num(3)}, -1, "sprite_prefetch_multi: parameter should be array of sprite indices\n"},
        {"sprite_flush_multi", {Str("x")}, -1, "sprite_flush_multi: parameter should be array of sprite indices\n"},
        {"sprite_prefetch_multi",
         {Array({Num(kThree), Str("x"), Num(99), Num(kSolid)})},
         0,
         "sprite_prefetch_multi: array entry 1 has wrong type\nsprite_prefetch_multi: Sprite id 99 not found\n"},
        // The vector sprite ends the call: the third element is not looked at.
        {"sprite_flush_multi",
         {Array({Num(kThree), Num(kVector), Num(99)})},
         -1,
         "sprite_flush_multi: not supported for vector sprites (sprite id 1)\n"},
        {"background_prefetch", {Num(kBackground)}, 0, ""},
        {"background_prefetch", {Num(7)}, 0, "background_prefetch: Background id 7 not found\n"},
        {"background_flush", {Num(7)}, 0, "background_flush: Background id 7 not found\n"},
        {"background_prefetch_multi",
         {Num(1)},
         -1,
         "background_prefetch_multi: parameter should be array of sprite indices\n"},
        {"background_flush_multi",
         {Array({Num(kBackground), Undefined(), Num(5)})},
         0,
         "background_flush_multi: array entry 1 has wrong type\nbackground_flush_multi: Background id 5 not found\n"},
    };
    // The reference is not const because the arguments are moved out of the table into the call.
    // Each row can therefore be run once only; its name, result and console text stay usable for
    // the checks.
    for (Case& c : cases) {
        BuiltinCall call = Call(c.name, std::move(c.args));
        EXPECT_EQ(call.Real(), c.result) << c.name;
        EXPECT_EQ(call.console, c.console) << c.name;
        EXPECT_TRUE(call.Quiet()) << c.name;
    }

    // An array of two rows is of another shape.
    RValue grid = Array({Num(kThree)});
    // Index ARRAY_ROW_STRIDE is the first column of the second row. The value is still an array,
    // so it passes the type check and is turned away by the later shape check, which has its own
    // message.
    RValue element = Num(kThree);
    Array_SetValue(&grid, &element, ARRAY_ROW_STRIDE);
    BuiltinCall shaped = Call("sprite_prefetch_multi", {grid});
    EXPECT_EQ(shaped.console, "sprite_prefetch_multi: array parameter invalid\n");
    EXPECT_EQ(shaped.Real(), -1);
}

// Creating from the screen or a surface takes the slot before it is known whether there is a
// picture. A failed grab thus still answers a usable id, whose sprite has no frames or whose
// background is 0 wide, and a script has to check the size to notice.
TEST_F(ResourceBuiltinsTest, ScreenAndSurfaceCreationsAnswerANewIndexEvenWhenTheGrabFails)
{
    const int count = Sprite_Count();
    // Width and height are both 0, so there is nothing to grab.
    const int32_t empty = int32_t(Number("sprite_create_from_screen",
                                         {Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)}));
    EXPECT_EQ(empty, count);
    EXPECT_EQ(Number("sprite_get_number", {Num(empty)}), 0);
    // The arguments are position, size, two flags and the origin: 8 by 6 pixels with the origin at
    // 2, 3.
    const int32_t grabbed = int32_t(Number("sprite_create_from_screen",
                                           {Num(0), Num(0), Num(8), Num(6), Num(0), Num(0), Num(2), Num(3)}));
    EXPECT_EQ(Number("sprite_get_number", {Num(grabbed)}), 1);
    EXPECT_EQ(Number("sprite_get_width", {Num(grabbed)}), 8);
    EXPECT_EQ(Number("sprite_get_height", {Num(grabbed)}), 6);
    EXPECT_EQ(Number("sprite_get_xoffset", {Num(grabbed)}), 2);
    // Adding from the screen appends to the sprite just made, so one frame becomes two.
    EXPECT_TRUE(Call("sprite_add_from_screen", {Num(grabbed), Num(0), Num(0), Num(4), Num(4), Num(0), Num(0)}).Quiet());
    EXPECT_EQ(Number("sprite_get_number", {Num(grabbed)}), 2);
    EXPECT_EQ(Call("sprite_add_from_screen", {Num(kVector), Num(0), Num(0), Num(4), Num(4), Num(0), Num(0)}).reports,
              std::vector<std::string>{"sprite_add_from_screen: not supported with vector sprites"});

    // Backgrounds: five arguments make nothing but the slot.
    const int backgrounds = Background_Count();
    // The answer equals the old count, which makes it the new slot's id. With a sixth argument the
    // same call does fill the slot, as the width of 8 below shows.
    EXPECT_EQ(Number("background_create_from_screen", {Num(0), Num(0), Num(8), Num(8), Num(0)}), backgrounds);
    EXPECT_EQ(Number("background_get_width", {Num(backgrounds)}), 0);
    EXPECT_EQ(Number("background_create_from_screen", {Num(0), Num(0), Num(8), Num(8), Num(0), Num(0)}),
              backgrounds + 1);
    EXPECT_EQ(Number("background_get_width", {Num(backgrounds + 1)}), 8);
    // A surface that does not exist gives no bitmap.
    const int32_t fromSurface = int32_t(Number("sprite_create_from_surface",
                                               {Num(77), Num(0), Num(0), Num(4), Num(4), Num(0), Num(0), Num(0), Num(0)}));
    EXPECT_EQ(Number("sprite_get_number", {Num(fromSurface)}), 0);
}

// Checks the saved files by decoding them from the folder, which also shows that the save prefix
// is applied. Only sprites with bitmaps in memory can be saved; those drawn from the container's
// texture pages cannot, and they are refused with a console line.
TEST_F(ResourceBuiltinsTest, SavesWriteStripsAndFramesIntoTheSaveArea)
{
    // Four frames of 32x16 make a strip of 4 * 32 = 128 by 16. The colour of frame 3, for example,
    // is read at byte 3 * 32 * 4 + 2 = 386 and must be 0xC0.
    const int32_t four = PixelSprite(32, 16, 4);
    EXPECT_TRUE(Call("sprite_save_strip", {Num(four), Str("strip.png")}).Quiet());
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    rgba = PictureTest_ReadPng(folder + "strip.png", &width, &height);
    ASSERT_FALSE(rgba.empty());
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 16);
    // Frame f sits at x = 32 f with its own blue.
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(rgba[size_t(f) * 32 * 4 + 2], 0x30 * (f + 1)) << f;

    // Frame numbers start at 0, so 2 is the third frame, whose blue is 0x30 * 3 = 0x90.
    EXPECT_TRUE(Call("sprite_save", {Num(four), Num(2), Str("frame.png")}).Quiet());
    rgba = PictureTest_ReadPng(folder + "frame.png", &width, &height);
    ASSERT_FALSE(rgba.empty());
    EXPECT_EQ(width, 32);
    EXPECT_EQ(rgba[2], 0x90);

    // A data sprite has no frame bitmaps.
    EXPECT_EQ(Call("sprite_save_strip", {Num(kThree), Str("none.png")}).console,
              "sprite_save_strip() failed - Missing bitmap data\n");
    EXPECT_EQ(Call("sprite_save", {Num(kThree), Num(0), Str("none.png")}).console,
              "sprite_save() failed - no bitmap data available\n");
    // A refused save must not leave an empty or partial file behind.
    EXPECT_FALSE(LoadSave_FileExists(folder + "none.png"));
    // An unsupported kind raises a report, unlike the missing bitmap above, which only prints to
    // the console.
    EXPECT_EQ(Call("sprite_save", {Num(kVector), Num(0), Str("v.png")}).reports,
              std::vector<std::string>{"sprite_save: not supported for vector sprites"});

    // Backgrounds.
    EXPECT_EQ(Call("background_save", {Num(9), Str("b.png")}).reports,
              std::vector<std::string>{"Trying to save non-existing background bitmap."});
    EXPECT_EQ(Call("background_save", {Num(kBackground), Str("b.png")}).console,
              "background_save() failed - no bitmap data available\n");
    // Script colours keep red in the low byte, the reverse of the pixels PixelSprite writes, where
    // the low byte is blue. Pure red therefore checks that the channels are swapped on the way.
    const int32_t colour = int32_t(Number("background_create_colour", {Num(6), Num(5), Num(0x0000FF)}));
    EXPECT_TRUE(Call("background_save", {Num(colour), Str("b.png")}).Quiet());
    rgba = PictureTest_ReadPng(folder + "b.png", &width, &height);
    ASSERT_FALSE(rgba.empty());
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 5);
    EXPECT_EQ(rgba[0], 255) << "script colour 0x0000FF is red";
}

TEST_F(ResourceBuiltinsTest, RunTimeBackgroundsLargerThanTheDeviceHoldsStayEmpty)
{
    // Sides past the device's largest texture, and sides within it whose pixels are not.
    const std::string message = "Error creating background: image width or height exceeds maximum texture size of " +
                                std::to_string(GR_D3D_GetMaxTextureSize()) + "\n";
    // A square of 9000 already means 81 million pixels, or 324 million bytes at four bytes each;
    // one of 30000 needs 3.6 billion bytes, more than a signed 32-bit number can hold.
    for (const char* name : {"background_create_gradient", "background_create_colour"}) {
        for (double side : {30000.0, 9000.0}) {
            const int before = Background_Count();
            std::vector<RValue> args = {Num(side), Num(side), Num(0xFF)};
            // The gradient form needs a second colour and a kind after the arguments both forms
            // share.
            if (std::string(name) == "background_create_gradient")
                args.insert(args.end(), {Num(0xFF0000), Num(0)});
            BuiltinCall call = Call(name, std::move(args));
            EXPECT_EQ(call.Real(), before) << name << " " << side;
            // The refusal still uses up one slot, and only one, so the ids of later backgrounds
            // stay predictable.
            EXPECT_EQ(Background_Count(), before + 1) << "exactly one background";
            // The message is searched for, not compared whole, so other console lines do not
            // matter.
            EXPECT_NE(call.console.find(message), std::string::npos) << name << " " << side << ": " << call.console;
            EXPECT_EQ(Background_Get(before)->GetBitmap(), nullptr) << name;
            // A width of 0 means an empty slot that exists; a missing background would answer -1.
            EXPECT_EQ(Number("background_get_width", {Num(before)}), 0) << name;
        }
    }
}

// A sprite's frames are textures: a frame wider or higher than the device's
// largest texture is refused with the console line, as a background is;
// frames cut from the same strip that fit are taken.
TEST_F(ResourceBuiltinsTest, SpriteFramesLargerThanTheDeviceHoldsAreRefused)
{
    // The limit is asked of the device, so the test holds for any value. Both files are one pixel
    // past it, one in width and one in height.
    const int limit = GR_D3D_GetMaxTextureSize();
    const std::string message =
        "Error creating sprite: image width or height exceeds maximum texture size of " + std::to_string(limit) + "\n";
    WritePng("wide.png", uint32_t(limit) + 1, 1, {255, 0, 0, 255});
    WritePng("high.png", 1, uint32_t(limit) + 1, {255, 0, 0, 255});
    const int count = Sprite_Count();
    for (const char* name : {"wide.png", "high.png"}) {
        BuiltinCall call = Call("sprite_add", {Str(name), Num(1), Num(0), Num(0), Num(0), Num(0)});
        EXPECT_EQ(call.Real(), -1) << name;
        EXPECT_EQ(call.console, message) << name;
    }
    // Unlike a refused background, a refused sprite leaves no slot behind.
    EXPECT_EQ(Sprite_Count(), count);
    // The limit applies to each frame, not to the file. The same picture cut in two gives frames
    // of (limit + 1) / 2, rounded down: with a limit of 8192 that would be 4096, with one column
    // left over.
    const double two = Number("sprite_add", {Str("wide.png"), Num(2), Num(0), Num(0), Num(0), Num(0)});
    EXPECT_EQ(Number("sprite_get_number", {Num(two)}), 2);
    EXPECT_EQ(Number("sprite_get_width", {Num(two)}), (limit + 1) / 2);
    // The background of the same file is cut to the limit, as before.
    EXPECT_NE(Call("background_add", {Str("wide.png"), Num(0), Num(0)}).console.find("Error creating background"),
              std::string::npos);
}

// These names are registered in this list, so a script can call them and gets -1. In the list that
// RegisterAs(700, false) builds, sprite_add_sprite is absent, as the test of the older lists
// checks.
TEST_F(ResourceBuiltinsTest, UnsupportedAndOlderFormsAnswerMinusOne)
{
    for (const char* name : {"sprite_add_sprite", "background_add_background"}) {
        BuiltinCall call = Call(name, {Str("x")});
        EXPECT_EQ(call.Real(), -1) << name;
        EXPECT_EQ(call.console, "unsupported function\n") << name;
    }
    EXPECT_EQ(Call("sprite_replace_sprite", {Num(kSolid), Str("x")}).Real(), -1);
}

// A background from the container is only a reference to a texture page and has no pixels in
// memory. Duplicating it makes an independent bitmap that pixel operations can work on, and the
// test takes the same alpha call from refused to accepted by way of the copy.
TEST_F(ResourceBuiltinsTest, ADuplicatedDataBackgroundIsABitmapOfItsOwn)
{
    // Alpha from another background needs bitmaps on both sides: the data
    // background draws from its page entry and has none.
    const int32_t mask = int32_t(Number("background_create_colour", {Num(32), Num(32), Num(0x000000)}));
    EXPECT_EQ(Call("background_set_alpha_from_background", {Num(kBackground), Num(mask)}).console,
              "Both bitmaps need to be duplicated first\n");
    // Its copy is read back from the page: white pixels of its own, its own
    // texture and an entry that draws at the source's size.
    const int32_t copy = int32_t(Number("background_duplicate", {Num(kBackground)}));
    const CBackground* duplicate = Background_Get(copy);
    ASSERT_NE(duplicate, nullptr);
    ASSERT_NE(duplicate->GetBitmap(), nullptr);
    EXPECT_EQ(duplicate->GetBitmap()->GetWidth(), 32);
    EXPECT_EQ(duplicate->GetBitmap()->GetHeight(), 32);
    // The page was filled with 255, so the pixel read back is opaque white. This also sets the
    // starting alpha at 0xFF for the check after the mask is applied.
    EXPECT_EQ(duplicate->GetBitmap()->GetPixels()[0], 0xFFFFFFFFu);
    EXPECT_GE(duplicate->GetTextureId(), 0);
    ASSERT_NE(duplicate->GetEntry(), nullptr);
    // Sharing the source's entry would tie the copy to the container's page instead of to its own
    // texture.
    EXPECT_NE(duplicate->GetEntry(), Background_Get(kBackground)->GetEntry());
    EXPECT_EQ(duplicate->GetEntry()->cropWidth, 32);
    EXPECT_EQ(duplicate->GetEntry()->originalHeight, 32);
    EXPECT_EQ(Number("background_get_width", {Num(copy)}), 32);
    // Now the alpha is taken: the black mask makes every pixel clear.
    EXPECT_EQ(Call("background_set_alpha_from_background", {Num(copy), Num(mask)}).console, "");
    // The shift keeps only the top byte, the alpha, so the check does not depend on the colour
    // channels.
    EXPECT_EQ(Background_Get(copy)->GetBitmap()->GetPixels()[0] >> 24, 0u);
    EXPECT_EQ(Background_Get(kBackground)->GetBitmap(), nullptr) << "the source stays a data background";
}

// Plain queries answer -1 or a fixed text quietly, while operations that would change or copy a
// missing background raise a report. The second half follows backgrounds through adding,
// replacing, duplicating and deleting.
TEST_F(ResourceBuiltinsTest, BackgroundsAnswerForMissingIdsWithTheirMessages)
{
    EXPECT_EQ(Number("background_get_transparent", {Num(9)}), -1);
    EXPECT_EQ(Number("background_get_width", {Num(-2147483648.0)}), -1);
    EXPECT_EQ(Call("background_get_name", {Num(9)}).Text(), "<undefined>");
    EXPECT_EQ(Call("background_name", {Num(kBackground)}).Text(), "bg_block");
    EXPECT_EQ(Number("background_get_width", {Num(kBackground)}), 32);

    const int before = Background_Count();
    const int32_t gradient = int32_t(Number("background_create_gradient", {Num(4), Num(3), Num(0xFF), Num(0xFF0000), Num(0)}));
    EXPECT_EQ(gradient, before);
    EXPECT_EQ(Background_Count(), before + 1) << "exactly one background";
    const CBitmap32* bitmap = Background_Get(gradient)->GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    // The picture is 4 wide, so pixels 0 and 3 are the two ends of its first row. They differ only
    // if the colour changes from left to right.
    EXPECT_NE(bitmap->GetPixels()[0], bitmap->GetPixels()[3]) << "the gradient runs across";
    // Preload is 1 when the argument is left out. The test of the older lists passes it explicitly
    // as 0.
    EXPECT_EQ(Number("background_get_preload", {Num(gradient)}), 1);

    // Note the differing results next to the reports: replace and delete answer 0 for a missing
    // background, duplicate answers -1.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        double result;
        const char* report;
    } cases[] = {
        {"background_replace", {Num(9), Str("a.png"), Num(0), Num(0)}, 0, "Trying to replace non-existing background."},
        {"background_delete", {Num(9)}, 0, "Trying to delete non-existing background."},
        {"background_duplicate", {Num(9)}, -1, "Trying to duplicate non-existing background."},
        {"background_duplicate", {Num(2147483647.0)}, -1, "Trying to duplicate non-existing background."},
    };
    for (Case& c : cases) {
        BuiltinCall call = Call(c.name, std::move(c.args));
        EXPECT_EQ(call.Real(), c.result) << c.name;
        EXPECT_EQ(call.reports, std::vector<std::string>{c.report}) << c.name;
    }
    // Both ids are missing, yet only one report is raised.
    EXPECT_EQ(Call("background_assign", {Num(9), Num(99)}).reports, std::vector<std::string>{"Error assigning a background."});

    // Adds from files: a file that does not decode still makes a slot, of size 0.
    WritePng("tile.png", 5, 7, {1, 2, 3, 255});
    // Three bytes that are no image. The file exists, so adding it goes further than adding
    // missing.png, which answers -1.
    Write("junk.png", {'n', 'o', 't'});
    const int32_t added = int32_t(Number("background_add", {Str("tile.png"), Num(0), Num(0)}));
    EXPECT_EQ(Number("background_get_width", {Num(added)}), 5);
    EXPECT_EQ(Number("background_get_height", {Num(added)}), 7);
    const int32_t junk = int32_t(Number("background_add", {Str("junk.png"), Num(0), Num(0)}));
    // The undecodable file took the next slot.
    EXPECT_EQ(junk, added + 1);
    EXPECT_EQ(Number("background_get_width", {Num(junk)}), 0);
    EXPECT_EQ(Number("background_add", {Str("missing.png"), Num(0), Num(0)}), -1);
    EXPECT_EQ(Number("background_replace", {Num(added), Str("missing.png"), Num(0), Num(0)}), 0);
    // The empty slot left by the failed add is a valid target for a replace, which gives it the
    // picture and the transparent flag.
    EXPECT_EQ(Number("background_replace", {Num(junk), Str("tile.png"), Num(1), Num(0)}), 1);
    EXPECT_EQ(Number("background_get_width", {Num(junk)}), 5);
    EXPECT_EQ(Number("background_get_transparent", {Num(junk)}), 1);

    const int32_t copy = int32_t(Number("background_duplicate", {Num(added)}));
    EXPECT_EQ(Number("background_get_height", {Num(copy)}), 7);
    EXPECT_EQ(Number("background_delete", {Num(copy)}), 1);
    EXPECT_EQ(Number("background_exists", {Num(copy)}), 0);
}

// A sprite font gives each frame of a sprite a character, counting up from a first code. The test
// covers the answers for missing fonts, then one font's life: made, deleted, and refilled in the
// same slot.
TEST_F(ResourceBuiltinsTest, SpriteFontsNeedTheirSpriteAndReplacingFillsADeletedSlot)
{
    EXPECT_EQ(Number("font_add_get_enable_aa", {}), 1);
    EXPECT_EQ(Number("font_get_dynamic_texture_size", {}), 1024);
    EXPECT_EQ(Number("font_get_bold", {Num(5)}), 0);
    EXPECT_EQ(Number("font_get_size", {Num(5)}), 0);
    EXPECT_EQ(Number("font_get_first", {Num(5)}), -1);
    EXPECT_EQ(Number("font_get_last", {Num(-2147483648.0)}), -1);
    EXPECT_EQ(Call("font_get_fontname", {Num(5)}).Text(), "");

    BuiltinCall missing = Call("font_add_sprite", {Num(99), Num(32), Num(1), Num(1)});
    EXPECT_EQ(missing.Real(), -1);
    EXPECT_EQ(missing.reports, std::vector<std::string>{"Trying to create font from non-existing sprite."});
    EXPECT_EQ(Call("font_add_sprite_ext", {Num(99), Str("abc"), Num(1), Num(1)}).reports,
              std::vector<std::string>{"Trying to create font from non-existing sprite."});

    const int32_t font = int32_t(Number("font_add_sprite", {Num(kThree), Num(65), Num(0), Num(1)}));
    ASSERT_GE(font, 0);
    // Fonts made at run time get a name built from their index.
    EXPECT_EQ(Call("font_get_name", {Num(font)}).Text(), "__newfont" + std::to_string(font));
    // A sprite font also holds a space: its first character is 32.
    EXPECT_EQ(Number("font_get_first", {Num(font)}), 32);
    EXPECT_EQ(Number("font_get_last", {Num(font)}), 36);
    // Frame 0 stands for code 65, which is 'A'. The code is compared as well, since a lookup could
    // also hand back some other glyph.
    const FontGlyph* a = Font_Get(font)->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->code, 'A');

    // A missing sprite: reported and 0, whatever the font.
    for (int32_t index : {font, 77})
        EXPECT_EQ(Call("font_replace_sprite", {Num(index), Num(99), Num(65), Num(0), Num(1)}).Real(), 0) << index;
    // Both reports appear, the font's first, so a missing font does not stop the call. The refill
    // of a deleted slot further down depends on this.
    BuiltinCall bothMissing = Call("font_replace_sprite", {Num(77), Num(99), Num(65), Num(0), Num(1)});
    EXPECT_EQ(bothMissing.reports, (std::vector<std::string>{"Trying to replace non-existing font.",
                                                             "Trying to replace font from non-existing sprite."}));

    // The second delete of the same font answers 0 with a report, where sprite_delete answers -1
    // and reports nothing.
    EXPECT_EQ(Number("font_delete", {Num(font)}), 1);
    BuiltinCall deleted = Call("font_delete", {Num(font)});
    EXPECT_EQ(deleted.reports, std::vector<std::string>{"Trying to delete non-existing font."});
    EXPECT_EQ(deleted.Real(), 0);
    // The deleted slot is reported missing and still filled.
    BuiltinCall refill = Call("font_replace_sprite", {Num(font), Num(kThree), Num(48), Num(1), Num(2)});
    EXPECT_EQ(refill.reports, std::vector<std::string>{"Trying to replace non-existing font."});
    EXPECT_EQ(refill.Real(), 1);
    EXPECT_EQ(Number("font_exists", {Num(font)}), 1);
    // The refill started at code 48, so its first frame must be found as '0'.
    const FontGlyph* zero = Font_Get(font)->GetGlyph('0');
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->code, '0') << "the replacement's frames stand for 48, 49 and 50";
    // Outside the table the replace fails.
    EXPECT_EQ(Call("font_replace_sprite_ext", {Num(Font_Count() + 3), Num(kThree), Str("abc"), Num(1), Num(2)}).Real(), 0);

    // Both font settings are changed, read back and then returned to the values found at the start
    // of the test, so they cannot affect tests that run later.
    Call("font_add_enable_aa", {Num(0)});
    EXPECT_EQ(Number("font_add_get_enable_aa", {}), 0);
    Call("font_add_enable_aa", {Num(1)});
    Call("font_set_dynamic_texture_size", {Num(512)});
    EXPECT_EQ(Number("font_get_dynamic_texture_size", {}), 512);
    Call("font_set_dynamic_texture_size", {Num(1024)});
}

// The same names behave in two ways depending on g_GameOptions.newAudio. With it on, existence and
// names come from the audio engine, and the old functions for adding and deleting do nothing and
// leave their result undefined. With it off, they work on the old table, which is empty here.
TEST_F(ResourceBuiltinsTest, LegacySoundBuiltinsAnswerThroughTheAudioEngine)
{
    ASSERT_TRUE(g_GameOptions.newAudio);
    // Id 0 is the only sound in the container, so 7 is missing.
    EXPECT_EQ(Number("sound_exists", {Num(0)}), 1);
    EXPECT_EQ(Number("sound_exists", {Num(7)}), 0);
    EXPECT_EQ(Call("sound_get_name", {Num(0)}).Text(), "snd_tone");
    EXPECT_EQ(Call("sound_name", {Num(7)}).Text(), "<undefined>");
    // The legacy table stays empty with the audio engine.
    EXPECT_EQ(Number("sound_get_kind", {Num(0)}), -1);
    EXPECT_EQ(Number("sound_get_preload", {Num(0)}), 0);
    for (const char* name : {"audio_delete", "sound_delete", "sound_discard", "sound_restore"}) {
        BuiltinCall call = Call(name, {Num(0)});
        EXPECT_TRUE(call.Quiet()) << name;
        EXPECT_EQ(call.Kind(), KIND_UNDEFINED) << name << " does nothing";
    }
    EXPECT_EQ(Call("sound_add", {Str("a.wav"), Num(0), Num(1)}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(Number("sound_exists", {Num(0)}), 1) << "audio_delete left the sound";

    // Without the audio engine the legacy table is empty.
    g_GameOptions.newAudio = false;
    // The harness was not registered again after the switch, so the option is read at the time of
    // each call.
    EXPECT_EQ(Number("sound_exists", {Num(0)}), 0);
    BuiltinCall gone = Call("sound_delete", {Num(0)});
    EXPECT_EQ(gone.reports, std::vector<std::string>{"Trying to delete non-existing sound."});
    EXPECT_EQ(gone.Real(), 0);
    BuiltinCall add = Call("sound_add", {Str("a.wav"), Num(0), Num(1)});
    EXPECT_EQ(add.Real(), -1) << "no such file";
    // The option is global and must go back on before TearDown ends the game. The checks since it
    // was cleared are EXPECT and not ASSERT, so a failure among them does not skip this line.
    g_GameOptions.newAudio = true;
}

// Grabs parts of a surface into sprites and backgrounds and checks which argument feeds which
// setting in each form. Shorter forms fill in what they leave out: the nine-argument sprite form
// gives precise 1 and preload 0, the seven-argument background form gives preload 1.
TEST_F(ResourceBuiltinsTest, SurfaceGrabsMakeSpritesAndBackgrounds)
{
    const int surface = Surface_Create(16, 8, -1);
    ASSERT_TRUE(Surface_Exists(surface));
    // Nine arguments: remove background, smooth, origin; precise on.
    const int32_t nine = int32_t(Number("sprite_create_from_surface",
                                        {Num(surface), Num(0), Num(0), Num(10), Num(6), Num(1), Num(0), Num(3), Num(4)}));
    EXPECT_EQ(Number("sprite_get_number", {Num(nine)}), 1);
    EXPECT_EQ(Number("sprite_get_width", {Num(nine)}), 10);
    EXPECT_EQ(Number("sprite_get_transparent", {Num(nine)}), 1);
    EXPECT_EQ(Number("sprite_get_precise", {Num(nine)}), 1);
    EXPECT_EQ(Number("sprite_get_preload", {Num(nine)}), 0);
    EXPECT_EQ(Number("sprite_get_yoffset", {Num(nine)}), 4);
    // Eleven: precise, transparent, smooth, preload, origin.
    const int32_t eleven = int32_t(Number("sprite_create_from_surface", {Num(surface), Num(0), Num(0), Num(4), Num(4),
                                                                         Num(0), Num(0), Num(0), Num(1), Num(1), Num(2)}));
    // Precise is 0 here because the longer form passes it explicitly, while the shorter form above
    // turned it on.
    EXPECT_EQ(Number("sprite_get_precise", {Num(eleven)}), 0);
    EXPECT_EQ(Number("sprite_get_transparent", {Num(eleven)}), 0);
    EXPECT_EQ(Number("sprite_get_preload", {Num(eleven)}), 1);
    EXPECT_EQ(Number("sprite_get_xoffset", {Num(eleven)}), 1);
    // Ten arguments to the screen form take the longer list.
    const int32_t ten = int32_t(Number("sprite_create_from_screen", {Num(0), Num(0), Num(5), Num(5), Num(0), Num(1),
                                                                    Num(0), Num(0), Num(2), Num(2)}));
    // The screen form has no surface argument, so its ten arguments match the eleven of the
    // surface form: the sixth sets transparent and the fifth precise.
    EXPECT_EQ(Number("sprite_get_transparent", {Num(ten)}), 1);
    EXPECT_EQ(Number("sprite_get_precise", {Num(ten)}), 0);

    EXPECT_TRUE(Call("sprite_add_from_surface", {Num(nine), Num(surface), Num(0), Num(0), Num(5), Num(5), Num(0), Num(0)})
                    .Quiet());
    // The grab was 5x5 and the sprite is 10x6. All frames share one size, so the new frame is
    // fitted to the sprite.
    EXPECT_EQ(Number("sprite_get_number", {Num(nine)}), 2);
    EXPECT_EQ(Number("sprite_get_width", {Num(nine)}), 10) << "a new frame takes the sprite's size";
    EXPECT_EQ(Call("sprite_add_from_surface", {Num(kVector), Num(surface), Num(0), Num(0), Num(5), Num(5), Num(0), Num(0)})
                  .reports,
              std::vector<std::string>{"sprite_add_from_surface: not supported with vector sprites"});
    EXPECT_TRUE(Call("sprite_add_from_surface", {Num(99), Num(surface), Num(0), Num(0), Num(5), Num(5), Num(0), Num(0)})
                    .Quiet());

    const int32_t seven = int32_t(Number("background_create_from_surface",
                                         {Num(surface), Num(0), Num(0), Num(12), Num(8), Num(1), Num(0)}));
    // The seventh argument is the last in this form; an eighth, used below, sets preload.
    EXPECT_EQ(Number("background_get_width", {Num(seven)}), 12);
    EXPECT_EQ(Number("background_get_transparent", {Num(seven)}), 1);
    EXPECT_EQ(Number("background_get_preload", {Num(seven)}), 1);
    const int32_t eight = int32_t(Number("background_create_from_surface",
                                         {Num(surface), Num(0), Num(0), Num(12), Num(8), Num(0), Num(1), Num(0)}));
    EXPECT_EQ(Number("background_get_preload", {Num(eight)}), 0);
    EXPECT_EQ(Number("background_get_smooth", {Num(eight)}), 1);
    // No surface: the slot is made and stays empty.
    const int32_t none = int32_t(Number("background_create_from_surface",
                                        {Num(-1), Num(0), Num(0), Num(12), Num(8), Num(1), Num(0)}));
    // The id follows the previous one, so a slot was taken although there was nothing to grab.
    EXPECT_EQ(none, eight + 1);
    EXPECT_EQ(Number("background_get_width", {Num(none)}), 0);
    // The test made this surface itself and frees it while the game is still running.
    Surface_Free(surface, true);
}

// Covers which pairs are accepted and which are reported; the effect on the pixels is checked in
// ADuplicatedDataBackgroundIsABitmapOfItsOwn. A missing source is passed over without a report,
// for sprites and backgrounds alike.
TEST_F(ResourceBuiltinsTest, AlphaFromAnotherImageNeedsBitmapsOfBothKinds)
{
    const int32_t own = PixelSprite(4, 4, 1), other = PixelSprite(4, 4, 1);
    EXPECT_TRUE(Call("sprite_set_alpha_from_sprite", {Num(own), Num(99)}).Quiet());
    EXPECT_TRUE(Call("sprite_set_alpha_from_sprite", {Num(own), Num(other)}).Quiet());
    EXPECT_EQ(Call("sprite_set_alpha_from_sprite", {Num(kVector), Num(own)}).reports,
              std::vector<std::string>{
                  "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite"});
    // The skeleton source gets the text written for vector sprites, so this refusal does not tell
    // the two kinds apart.
    EXPECT_EQ(Call("sprite_set_alpha_from_sprite", {Num(own), Num(kSkeleton)}).reports,
              std::vector<std::string>{"sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to "
                                       "derive transparency from is a vector sprite"});
    // The spelling with "color" is registered too and takes the same arguments as the one with
    // "colour" used elsewhere.
    const int32_t a = int32_t(Number("background_create_color", {Num(4), Num(4), Num(0xFFFFFF)}));
    const int32_t b = int32_t(Number("background_create_color", {Num(4), Num(4), Num(0)}));
    EXPECT_TRUE(Call("background_set_alpha_from_background", {Num(a), Num(b)}).Quiet());
    EXPECT_TRUE(Call("background_set_alpha_from_background", {Num(a), Num(77)}).Quiet());
}

// The playback speed functions exist only when the group is registered for the newer format. Only
// the registration changes, not the loaded game: SpriteOf asks for the extended header just for
// the vector and skeleton kinds, so 30 and type 0 are what a sprite without stored speed data
// answers.
TEST_F(ResourceBuiltinsTest, NewFormatGamesHavePlaybackSpeeds)
{
    EXPECT_EQ(builtins->IndexOf("sprite_set_speed"), -1) << "this game's format has none";
    RegisterAs(800, true);
    EXPECT_EQ(Number("sprite_get_speed", {Num(kThree)}), 30);
    EXPECT_EQ(Number("sprite_get_speed_type", {Num(kThree)}), 0);
    // A fractional speed would come back as 12 if it were stored as a whole number.
    EXPECT_TRUE(Call("sprite_set_speed", {Num(kThree), Num(12.5), Num(1)}).Quiet());
    EXPECT_EQ(Number("sprite_get_speed", {Num(kThree)}), 12.5);
    EXPECT_EQ(Number("sprite_get_speed_type", {Num(kThree)}), 1);
    for (const char* name : {"sprite_get_speed", "sprite_get_speed_type"}) {
        // Here a missing sprite gives both -1 and a console line, while the size queries answer -1
        // with nothing printed.
        BuiltinCall missing = Call(name, {Num(99)});
        EXPECT_EQ(missing.Real(), -1) << name;
        EXPECT_EQ(missing.console, "Sprite id 99 not found\n") << name;
    }
    EXPECT_EQ(Call("sprite_set_speed", {Num(99), Num(1), Num(0)}).console, "Sprite id 99 not found\n");
}

// Only sprite_add reads ".obs" vector files; sprite_replace and the alpha
// forms take every file for an image, and a vector file is then no image they
// read: the replacing forms leave the sprite as it was.
TEST_F(ResourceBuiltinsTest, OnlySpriteAddReadsVectorFiles)
{
    // The older list is needed for the alpha forms and for the argument counts used below.
    RegisterAs(700, false);
    Write("tri.obs", TriangleBlock(VectorBlock::Colour(255, 0, 0, 255), 1, 7));
    WritePng("plain.png", 6, 3, {10, 20, 30, 255});
    // The older list's sprite_add and sprite_replace: eight and nine arguments.
    const auto add = [&](const char* file) {
        // Every argument but the file is the same for both calls, so the kind of sprite made
        // depends on the file alone.
        return int32_t(Number("sprite_add", {Str(file), Num(1), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)}));
    };
    const int32_t vector = add("tri.obs");
    ASSERT_GE(vector, 0);
    EXPECT_EQ(Sprite_Get(vector)->m_kind, kSpriteKindVector);
    const int32_t bitmap = add("plain.png");
    ASSERT_GE(bitmap, 0);
    EXPECT_EQ(Number("sprite_add_alpha", {Str("tri.obs"), Num(1), Num(0), Num(0), Num(0), Num(0)}), -1);
    // Both a bitmap and a vector sprite are tried as the target, because a failed replace must
    // leave either kind alone.
    for (int32_t index : {bitmap, vector})
        EXPECT_EQ(Number("sprite_replace",
                         {Num(index), Str("tri.obs"), Num(1), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)}),
                  0)
            << index;
    EXPECT_EQ(Number("sprite_replace_alpha", {Num(bitmap), Str("tri.obs"), Num(1), Num(0), Num(0), Num(0), Num(0)}),
              -1);
    // The -1 above proves nothing, since sprite_replace_alpha answers -1 after a successful
    // replace as well. The kind and width show that the sprite really was left unchanged.
    EXPECT_EQ(Sprite_Get(bitmap)->m_kind, kSpriteKindBitmap);
    EXPECT_EQ(Number("sprite_get_width", {Num(bitmap)}), 6);
    EXPECT_EQ(Sprite_Get(vector)->m_kind, kSpriteKindVector);
}

// Walks through the older list: the alpha forms, and the extra last argument that sets preload for
// backgrounds. Preload is passed as 0 where the value is checked, because leaving it out would
// give 1 and hide an argument that is not read.
TEST_F(ResourceBuiltinsTest, TheOlderListsAlphaFormsAndPreloadArguments)
{
    RegisterAs(700, false);
    EXPECT_EQ(builtins->IndexOf("sprite_add_sprite"), -1);
    WritePng("alpha.png", 6, 3, {10, 20, 30, 128});
    WritePng("other.png", 9, 3, {10, 20, 30, 128});
    const int32_t added = int32_t(Number("sprite_add_alpha", {Str("alpha.png"), Num(3), Num(0), Num(0), Num(0), Num(0)}));
    ASSERT_GE(added, 0);
    // The picture is 6 wide and cut into three frames, so each is 2 wide.
    EXPECT_EQ(Number("sprite_get_width", {Num(added)}), 2);
    EXPECT_EQ(Number("sprite_add_alpha", {Str("missing.png"), Num(1), Num(0), Num(0), Num(0), Num(0)}), -1);
    // -1 even when the replacement worked.
    EXPECT_EQ(Number("sprite_replace_alpha", {Num(added), Str("other.png"), Num(1), Num(0), Num(0), Num(0), Num(0)}), -1);
    // The two files differ in width for this purpose: 9 shows that the replacement took place
    // although the call answered -1.
    EXPECT_EQ(Number("sprite_get_width", {Num(added)}), 9);
    EXPECT_EQ(Number("sprite_replace_alpha", {Num(99), Str("other.png"), Num(1), Num(0), Num(0), Num(0), Num(0)}), -1);
    // The older sprite_add reads eight arguments.
    const int32_t eight = int32_t(
        Number("sprite_add", {Str("alpha.png"), Num(1), Num(1), Num(1), Num(0), Num(1), Num(0), Num(0)}));
    EXPECT_EQ(Number("sprite_get_precise", {Num(eight)}), 1);

    const int32_t background = int32_t(Number("background_add_alpha", {Str("alpha.png"), Num(0)}));
    EXPECT_EQ(Number("background_get_width", {Num(background)}), 6);
    EXPECT_EQ(Number("background_get_preload", {Num(background)}), 0);
    // The background forms do tell success apart: replacing answers 1, and the width goes from 6
    // to 9.
    EXPECT_EQ(Number("background_replace_alpha", {Num(background), Str("other.png"), Num(1)}), 1);
    EXPECT_EQ(Number("background_get_width", {Num(background)}), 9);
    EXPECT_EQ(Call("background_replace_alpha", {Num(99), Str("other.png"), Num(1)}).reports,
              std::vector<std::string>{"Trying to replace non-existing background."});
    const int32_t colour = int32_t(Number("background_create_colour", {Num(2), Num(2), Num(0), Num(0)}));
    EXPECT_EQ(Number("background_get_preload", {Num(colour)}), 0);
    const int32_t gradient =
        int32_t(Number("background_create_gradient", {Num(2), Num(2), Num(0), Num(1), Num(0), Num(0)}));
    EXPECT_EQ(Number("background_get_preload", {Num(gradient)}), 0);
    const int32_t replaced = int32_t(Number("background_add", {Str("alpha.png"), Num(0), Num(0), Num(0)}));
    EXPECT_EQ(Number("background_replace", {Num(replaced), Str("other.png"), Num(0), Num(0), Num(0)}), 1);
    EXPECT_EQ(Number("background_get_preload", {Num(replaced)}), 0);
}

// Loading from a URL runs in the background. sprite_add and background_add return an empty slot at
// once, and a picture that arrives during later frames fills it; a download that fails or does not
// decode leaves it empty. The test starts six requests, lets the game run until all are finished,
// then checks each outcome.
TEST_F(ResourceBuiltinsTest, SpritesAndBackgroundsAreAddedFromUrls)
{
    // Real requests are needed here. The Null backend is put back at the end so that later tests
    // do not use the network.
    HostHttp_SetBackend(Host::HttpBackend::Curl);
    LoopbackHttpServer server;
    vlpack::Image image;
    image.width = 5, image.height = 3;
    for (int i = 0; i < 15; ++i)
        image.rgba.insert(image.rgba.end(), {255, 0, 0, 255});
    server.Serve("red.png", vlpack::EncodePng(image));
    server.Serve("junk.png", {1, 2, 3, 4});
    const std::string url = server.Url("/file/red.png");
    // Keeps two cases apart: 0 is a slot that exists but is empty, -1 means there is no sprite at
    // that index.
    const auto frames = [](int32_t index) { return Sprite_Get(index) != nullptr ? Sprite_Get(index)->m_frameCount : -1; };

    // The new slot comes at once, empty until the image arrives.
    const int32_t sprite = int32_t(Number("sprite_add", {Str(url.c_str()), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    const int32_t junk =
        int32_t(Number("sprite_add", {Str(server.Url("/file/junk.png").c_str()), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    const int32_t missing =
        int32_t(Number("sprite_add", {Str(server.Url("/file/none.png").c_str()), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    ASSERT_GE(sprite, 0);
    // No frame of the game has run since the call, so nothing can have been delivered yet.
    EXPECT_EQ(frames(sprite), 0);
    // The new slot has a name of its own already, and looking that name up leads back to the same
    // index.
    EXPECT_EQ(Sprite_Find(Sprite_GetName(sprite)), sprite);
    const int background = int(Number("background_add", {Str(url.c_str()), Num(0), Num(0)}));
    ASSERT_GE(background, 0);
    EXPECT_EQ(Background_Get(background)->GetWidth(), 0);
    // A replace answers false and changes the sprite when the image arrives.
    EXPECT_EQ(Number("sprite_replace", {Num(kThree), Str(url.c_str()), Num(1), Num(0), Num(0), Num(0), Num(0)}), 0);
    // A sprite deleted while its image is on the way stays deleted.
    const int32_t deleted = int32_t(Number("sprite_add", {Str(url.c_str()), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    // The request is still under way at this point. When its picture arrives it must not bring the
    // slot back to life.
    Call("sprite_delete", {Num(deleted)});

    // The six requests are the three adds, the background, the replace and the deleted sprite.
    // Those for junk, missing and deleted change nothing visible, so the request count and the
    // idle workers are the only signs that they have finished.
    EXPECT_TRUE(game_.RunFramesUntil(
        [&] {
            return frames(sprite) == 1 && frames(kThree) == 1 && Background_Get(background)->GetWidth() == 5 &&
                   server.Requests().size() == 6 && Http_RunningWorkers() == 0;
        },
        20));
    // Two further frames give late results a chance to be applied, so the checks that nothing
    // changed are not made too early.
    game_.RunFrames(2);
    EXPECT_EQ(Sprite_Get(sprite)->m_width, 5);
    EXPECT_EQ(Sprite_Get(sprite)->m_height, 3);
    EXPECT_EQ(Background_Get(background)->GetHeight(), 3);
    EXPECT_EQ(frames(junk), 0);   // undecodable: the slot stays empty
    EXPECT_EQ(frames(missing), 0); // a 404 leaves it empty
    EXPECT_FALSE(Sprite_Exists(deleted));
    // Stops the HTTP side before the backend is switched and before the local server is destroyed
    // at the end of the scope.
    Http_Shutdown();
    HostHttp_SetBackend(Host::HttpBackend::Null);
}

} // namespace
