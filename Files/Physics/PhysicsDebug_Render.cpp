// Debug drawing of the physics state with the ordinary 2D drawing calls, in room
// pixels: the whole world through the library's debug drawing, and one body.
#include <cmath>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Physics/PhysicsParticle_Class.h"
#include "Files/Physics/PhysicsWorld_Internal.h"

namespace {

// Script debug flags and the library's draw flags they stand for (16 and 32 stand for none).
constexpr struct {
    // The two sets of bits are not in the same order, so script flags cannot be passed straight
    // through: script 4 means centres of mass and 8 means bounding boxes, while box2d has boxes at
    // 4 and centres of mass at 16.
    uint32_t script;
    uint32_t library;
} kDebugFlags[] = {
    {1, b2Draw::e_shapeBit},
    {2, b2Draw::e_jointBit},
    {4, b2Draw::e_centerOfMassBit},
    {8, b2Draw::e_aabbBit},
    {64, b2Draw::e_pairBit},
};

// A library colour as a script colour: each component x 256, cut to its low 8 bits.
void SetLibraryColour(const b2Color& colour)
{
    Draw_SetColour(static_cast<uint32_t>(Colour_Make(static_cast<int>(colour.r * 256) & 0xFF,
                                                     static_cast<int>(colour.g * 256) & 0xFF,
                                                     static_cast<int>(colour.b * 256) & 0xFF)));
}

} // namespace

// The library's drawer: converts metres to pixels and library colours to the drawing colour.
class CPhysicsDebugRender : public b2Draw {
public:
    // The world is only borrowed, for its scale; the drawer lives on the stack of DrawDebug and
    // must not outlast that call.
    explicit CPhysicsDebugRender(const CPhysicsWorld* owner) : m_world(owner) {}

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override
    {
        SetLibraryColour(colour);
        // The scale is metres per pixel, so its inverse turns metres into pixels: with a scale of
        // 0.1, f is 10 and 2 metres become 20 pixels.
        const float f = 1.0f / m_world->scale;
        for (int32 i = 0; i < count; ++i) {
            const b2Vec2& a = vertices[i];
            // The modulo joins the last vertex to the first and so closes the outline.
            const b2Vec2& b = vertices[(i + 1) % count];
            Draw_Line(a.x * f, a.y * f, b.x * f, b.y * f);
        }
    }
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override
    {
        SetLibraryColour(colour);
        const float f = 1.0f / m_world->scale;
        // Fills the polygon as a fan around vertex 0: four vertices give the triangles 0-1-2 and
        // 0-2-3. This relies on the shape being convex, which box2d polygons are. Fewer than three
        // vertices draw nothing.
        for (int32 i = 1; i + 1 < count; ++i)
            Draw_Triangle(vertices[0].x * f, vertices[0].y * f, vertices[i].x * f, vertices[i].y * f,
                          vertices[i + 1].x * f, vertices[i + 1].y * f, false);
    }
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override
    {
        SetLibraryColour(colour);
        Ellipse(centre, radius, true);
    }
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour) override
    {
        // The axis argument is ignored, so a solid circle does not show how far its body has
        // turned.
        SetLibraryColour(colour);
        Ellipse(centre, radius, false);
    }
    // Each particle an outline in its own colour (alpha ignored); without colours
    // the current drawing colour stays.
    void DrawParticles(const b2Vec2* centres, float radius, const uint8_t (*colours)[4], int32 count)
    {
        // Not one of the library's callbacks: DrawDebug calls it directly. The colour array, when
        // given, needs an entry for each of the count particles.
        for (int32 i = 0; i < count; ++i) {
            if (colours != nullptr)
                Draw_SetColour(static_cast<uint32_t>(Colour_Make(colours[i][0], colours[i][1], colours[i][2])));
            Ellipse(centres[i], radius, true);
        }
    }
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override
    {
        SetLibraryColour(colour);
        const float f = 1.0f / m_world->scale;
        Draw_Line(p1.x * f, p1.y * f, p2.x * f, p2.y * f);
    }
    void DrawTransform(const b2Transform& xf) override
    {
        const float f = 1.0f / m_world->scale;
        const b2Vec2 p = xf.p;
        // The axes are 0.4 metres long whatever the scale, x in red and y in blue; at 0.1 metres
        // per pixel that is 4 pixels.
        const b2Vec2 xAxis = p + 0.4f * xf.q.GetXAxis();
        const b2Vec2 yAxis = p + 0.4f * xf.q.GetYAxis();
        Draw_SetColour(static_cast<uint32_t>(Colour_Make(255, 0, 0)));
        Draw_Line(p.x * f, p.y * f, xAxis.x * f, xAxis.y * f);
        Draw_SetColour(static_cast<uint32_t>(Colour_Make(0, 0, 255)));
        Draw_Line(p.x * f, p.y * f, yAxis.x * f, yAxis.y * f);
    }
    // Not used by the library's world drawing.
    void DrawPoint(const b2Vec2&, float, const b2Color&) override {}

private:
    void Ellipse(const b2Vec2& centre, float radius, bool outline)
    {
        // Turns centre and radius into the corners of the enclosing box, which is what
        // Draw_Ellipse takes. A centre of (2, 3) with radius 0.5 at scale 0.1 gives (15, 25) to
        // (25, 35).
        const float f = 1.0f / m_world->scale;
        Draw_Ellipse((centre.x - radius) * f, (centre.y - radius) * f, (centre.x + radius) * f,
                     (centre.y + radius) * f, outline);
    }
    const CPhysicsWorld* m_world;
};

// Draws one frame of the world's state at once. The drawing colour is not restored, so afterwards
// it is whatever was drawn last.
void CPhysicsWorld::DrawDebug(uint32_t flags)
{
    CPhysicsDebugRender renderer(this);
    uint32_t library = 0;
    // Builds the library's mask bit by bit; script bits without a table entry are dropped. Script
    // flags 9, shapes and bounding boxes, become the library's 5.
    for (const auto& f : kDebugFlags)
        if ((flags & f.script) != 0)
            library |= f.library;
    // The flags have to be in place before DebugDraw, because the library asks the drawer for them
    // to decide what to draw.
    renderer.SetFlags(library);
    world->SetDebugDraw(&renderer);
    world->DebugDraw();
    // The particles are the engine's own: drawn here with the shapes.
    if ((library & b2Draw::e_shapeBit) != 0 && particles->Count() > 0) {
        // Held in local vectors so that the raw pointers passed below stay valid for the whole
        // drawing call.
        const std::vector<b2Vec2> centres = particles->Positions();
        const std::vector<std::array<uint8_t, 4>> colours = particles->Colours();
        renderer.DrawParticles(centres.data(), particles->radius,
                               reinterpret_cast<const uint8_t(*)[4]>(colours.data()),
                               static_cast<int32>(centres.size()));
    }
    // The library never draws on its own: no drawer outside this call.
    renderer.SetFlags(0);
    // The renderer is a local object, so the world must let go of it before this function returns
    // or it would keep a dangling pointer.
    world->SetDebugDraw(nullptr);
}

// Draws this one body in the current drawing colour. The factor is pixels per metre and multiplies
// directly, unlike the world's scale, which is its inverse.
void CPhysicsObject::DebugDraw(float factor) const
{
    if (body == nullptr)
        return;
    const b2Transform& xf = body->GetTransform();
    // Only circles and polygons have a branch here; edge and chain fixtures are passed over.
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
        const b2Shape* shape = fixture->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            // Around the body's position: the circle's own offset is not drawn.
            const float r = shape->m_radius;
            Draw_Ellipse((xf.p.x - r) * factor, (xf.p.y - r) * factor, (xf.p.x + r) * factor, (xf.p.y + r) * factor,
                         true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            const int32 n = polygon->m_count;
            for (int32 i = 0; i < n; ++i) {
                // Shape vertices are stored relative to the body, so each is rotated and moved by
                // the body's transform before scaling to pixels.
                const b2Vec2 a = b2Mul(xf, polygon->m_vertices[i]);
                const b2Vec2 b = b2Mul(xf, polygon->m_vertices[(i + 1) % n]);
                Draw_Line(a.x * factor, a.y * factor, b.x * factor, b.y * factor);
            }
        }
    }
    // The list holds the joints this body takes part in. A joint without a record of its own in
    // the engine is skipped, since the record's kind decides how it is drawn.
    for (const b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next) {
        b2Joint* joint = edge->joint;
        const CPhysicsJoint* record = PhysicsJoint_FindByJoint(joint);
        if (record == nullptr)
            continue;
        const b2Vec2 a = joint->GetAnchorA(), b = joint->GetAnchorB();
        switch (record->kind) {
        case CPhysicsJoint::Revolute:
            // A small cross at the pivot. The 2 is added after scaling, so the cross stays 4
            // pixels wide at any factor.
            Draw_Line(a.x * factor - 2, a.y * factor, a.x * factor + 2, a.y * factor);
            Draw_Line(a.x * factor, a.y * factor - 2, a.x * factor, a.y * factor + 2);
            break;
        case CPhysicsJoint::Prismatic:
            // Runs from the joint's anchor to this body's position, so the line follows the body
            // as it slides.
            Draw_Line(a.x * factor, a.y * factor, xf.p.x * factor, xf.p.y * factor);
            break;
        case CPhysicsJoint::Distance: Draw_Line(a.x * factor, a.y * factor, b.x * factor, b.y * factor); break;
        case CPhysicsJoint::Pulley: {
            const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
            const b2Vec2 groundA = pulley->GetGroundAnchorA(), groundB = pulley->GetGroundAnchorB();
            // The body may be either end of the pulley. Only its own rope is drawn, plus the line
            // between the two ground anchors; the other rope appears when the other body is drawn.
            const bool isA = joint->GetBodyA() == body;
            const b2Vec2 own = isA ? a : b, ground = isA ? groundA : groundB;
            Draw_Line(own.x * factor, own.y * factor, ground.x * factor, ground.y * factor);
            Draw_Line(groundA.x * factor, groundA.y * factor, groundB.x * factor, groundB.y * factor);
            break;
        }
        default: break;
        }
    }
}
