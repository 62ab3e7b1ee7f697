// The level's displays and relays, the orbit camera, turntable, horn and input-mode marker, the bus's
// appearance, the level selector and the pearl-paid resume and skip; and a level scene read from data.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

#include "game/garage/CarColor.h"
#include "game/garage/CarIsSpecial.h"
#include "game/garage/MaterialLoader.h"
#include "game/level/Camera_movement.h"
#include "game/level/ColliderTrigger.h"
#include "game/level/FirstLevel.h"
#include "game/level/GamePlay_Settings.h"
#include "game/level/Korna.h"
#include "game/level/LifeScript.h"
#include "game/level/OnCollideLostGame.h"
#include "game/level/PearlIndicator.h"
#include "game/level/Rotate.h"
#include "game/level/TimeIndicator.h"
#include "game/menus/LevelResumer.h"
#include "game/menus/LevelSelector.h"
#include "game/menus/LevelSkipper.h"
#include "level_fixture.h"
#include "platform/core/scene_loader.h"
#include "platform/input/input.h"
#include "platform/render/quality.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Material;
using engine::Vec3;
using game::StartPointScript;
using level_support::Panels;

// Builds an equal value on each call, so tests can compare a slot by content with what it held
// before, with no shared object that a painted car could alter.
Material primerSlot() { return {"paint", Color(0.5f, 0.5f, 0.5f), ""}; }

class MiscTest : public level_support::LevelTest {
protected:
    // A controller that runs a level without bus or stops, for the parts that only read or call it.
    StartPointScript* controller(Panels& p) {
        // The controller is still inactive when makeController returns, so SpawnBus can be turned
        // off before it starts. Setting it after activation could come too late to prevent the
        // spawn.
        auto* sp = makeController(p, {});
        sp->SpawnBus = false;
        activate(&sp->gameObject());
        return sp;
    }
};

// ---------------------------------------------------------------- countdown and pearls

TEST_F(MiscTest, TheCountdownShowsMinutesAndSeconds) {
    struct Case {
        float remaining;
        const char* shown;  // null: hidden
    };
    // Fractions are cut off, not rounded: 59.9 shows 0:59, and 0.2 still shows 0:00. 65 is one
    // minute and 5 seconds, with the seconds padded to two digits. From 0 down the display hides
    // instead of showing a zero or negative time.
    const Case cases[] = {{59.9f, "0:59"}, {60.0f, "1:00"},    {0.2f, "0:00"}, {65, "1:05"}, {600, "10:00"},
                          {9, "0:09"},     {3599.5f, "59:59"}, {0, nullptr},   {-4, nullptr}};
    // It is not activated, so its own logic cannot end a level or move the deadline while the
    // cases run.
    GameObject* idle = root("Idle");  // a controller that never runs; only its deadline is read
    auto* sp = idle->addComponent<StartPointScript>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        GameObject* g = root("Countdown");
        auto* ti = g->addComponent<game::TimeIndicator>();
        ti->text = g->addComponent<engine::Text>();
        ti->sp = sp;
        activate(g);
        // The deadline is a point on the game clock. No frame passes between this line and
        // timer(), so the remaining time is the case's value, apart from rounding.
        sp->endingTime = clock() + c.remaining;
        ti->timer();
        EXPECT_EQ(g->activeSelf(), c.shown != nullptr);
        if (c.shown) {
            EXPECT_EQ(ti->text->text, c.shown);
        }
    }
}

TEST_F(MiscTest, TheCountdownTicksEverySecondAndFindsTheController) {
    Panels p = makePanels();
    StartPointScript* sp = controller(p);
    // The limit is set after activation but before the first frame, which is early enough for the
    // controller's start. The first tick, after one second, leaves about 64.5 seconds and shows
    // 1:04; the next leaves about 63.5 and shows 1:03.
    sp->time = 65.5f;
    GameObject* g = root("Countdown");
    auto* ti = g->addComponent<game::TimeIndicator>();
    ti->text = g->addComponent<engine::Text>();
    activate(g);
    run(0.9f);
    // Nothing is written before the first full second, so the text is still empty at 0.9.
    EXPECT_EQ(ti->text->text, "");
    run(0.2f);
    EXPECT_EQ(ti->sp.get(), sp);
    EXPECT_EQ(ti->text->text, "1:04");
    run(1);
    EXPECT_EQ(ti->text->text, "1:03");
}

TEST_F(MiscTest, TheCountdownOfALevelWithoutLimitHidesForGood) {
    Panels p = makePanels();
    StartPointScript* sp = controller(p);
    GameObject* g = root("Countdown");
    auto* ti = g->addComponent<game::TimeIndicator>();
    ti->text = g->addComponent<engine::Text>();
    activate(g);
    run(1.1f);
    EXPECT_FALSE(g->activeSelf());
    // The display has switched its own object off, and ticking stops with it. A later deadline is
    // therefore not noticed, and the text stays as empty as it was at the start.
    sp->endingTime = clock() + 100;  // not even extra time brings it back
    run(5);
    EXPECT_FALSE(g->activeSelf());
    EXPECT_EQ(ti->text->text, "");
}

TEST(PearlFormat, HasTwoDigitsAtLeastAndGroupsThousands) {
    struct Case {
        int value;
        const char* shown;
    };
    // The minus sign is not one of the two digits, so -5 becomes -05. The last row is the int
    // whose magnitude does not fit in an int: negating it there would overflow, so the digits have
    // to be formed another way.
    const Case cases[] = {{0, "00"},
                          {5, "05"},
                          {42, "42"},
                          {999, "999"},
                          {1234, "1,234"},
                          {100000, "100,000"},
                          {1234567, "1,234,567"},
                          {-5, "-05"},
                          {-1234, "-1,234"},
                          {INT_MIN, "-2,147,483,648"}};
    for (const Case& c : cases) EXPECT_EQ(game::PearlIndicator::Grouped(c.value), c.shown) << c.value;
}

TEST_F(MiscTest, ThePearlDisplayRefreshesEverySecond) {
    db().Pearl(1234);
    GameObject* g = root("Pearls");
    auto* text = g->addComponent<engine::Text>();
    g->addComponent<game::PearlIndicator>();
    activate(g);
    // The amount appears in the first frame, without waiting for a tick. The new amount is still
    // missing after half a second and is there after 1.1 seconds.
    frames(1);
    EXPECT_EQ(text->text, "1,234");
    db().Pearl(0);
    run(0.5f);
    EXPECT_EQ(text->text, "1,234");
    run(0.6f);
    EXPECT_EQ(text->text, "00");
}

// ---------------------------------------------------------------- relays

TEST_F(MiscTest, TheTriggerRelayFiltersByTagWhileEnabled) {
    struct Case {
        const char* tag;
        bool enabled;
        const char* bodyTag;
        bool fires;
    };
    // An empty filter lets bodies through whether or not they have a tag. A set filter needs the
    // same tag, so an untagged body is refused. The last row would pass the filter and is held
    // back by the disabled relay alone.
    const Case cases[] = {
        {"", true, "", true},           {"", true, "Car", true},     {"Player", true, "Player", true},
        {"Player", true, "Car", false}, {"Player", true, "", false}, {"", false, "Player", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.tag << "' " << c.enabled << " '" << c.bodyTag << "'");
        GameObject* g = root("Relay");
        g->addComponent<engine::BoxCollider>()->setTrigger(true);
        auto* relay = g->addComponent<game::ColliderTrigger>();
        relay->tag = c.tag;
        int entered = 0, exited = 0;
        relay->enter.addListener([&] { ++entered; });
        relay->exit.addListener([&] { ++exited; });
        activate(g);
        relay->setEnabled(c.enabled);
        GameObject* body = root("Body");
        body->tag = c.bodyTag;
        auto* box = body->addComponent<engine::BoxCollider>();
        activate(body);
        // The handlers are called directly, without physics. This tests the relay's own check of
        // its enabled state, which a collision system that skips disabled components would hide.
        relay->onTriggerEnter(*box);
        relay->onTriggerExit(*box);
        EXPECT_EQ(entered, c.fires ? 1 : 0);
        EXPECT_EQ(exited, c.fires ? 1 : 0);
    }
}

TEST_F(MiscTest, TheTriggerRelayHearsBodiesPassingThrough) {
    physics();
    GameObject* g = root("Gate", {0, 0, 10});
    auto* gate = g->addComponent<engine::BoxCollider>();
    gate->setTrigger(true);
    // Centred at z = 10 and 2 deep, the gate spans z = 9 to 11. At speed 10 the bus covers about
    // 25 units in the 2.5 seconds of the run, so it is well clear of the gate at the end and the
    // exit must have been heard.
    gate->setSize({4, 2, 2});
    auto* relay = g->addComponent<game::ColliderTrigger>();
    relay->tag = "Player";
    std::vector<std::string> heard;
    relay->enter.addListener([&] { heard.push_back("enter"); });
    relay->exit.addListener([&] { heard.push_back("exit"); });
    activate(g);
    level_support::Bus bus = makeBus({0, 0, 0}, 0, false);
    activate(bus.root);
    bus.rb->setVelocity({0, 0, 10});
    run(2.5f);
    EXPECT_EQ(heard, (std::vector<std::string>{"enter", "exit"}));
}

TEST_F(MiscTest, ADeadlyObstacleLosesTheRunningLevel) {
    physics();
    Panels p = makePanels();
    level_support::Bus bus = makeBus({0, 0, -20}, 0, false);
    auto* sp = makeController(p, {}, {0, 0, -20});
    sp->SpawnBus = false;
    sp->bus = bus.root;
    activate(bus.root);
    activate(&sp->gameObject());
    GameObject* wall = root("Wall", {0, 0, 0});
    wall->addComponent<engine::BoxCollider>()->setSize({10, 3, 1});
    wall->addComponent<game::OnCollideLostGame>();
    activate(wall);
    // One frame lets the controller and the wall start before the bus is set moving.
    frames(1, 0.02f);
    bus.rb->setVelocity({0, 0, 10});
    // The bus starts 20 units before the wall. After one second it is about halfway and the level
    // must still be running; during the next second it hits.
    run(1.0f);
    EXPECT_FALSE(p.lose->activeSelf());
    run(1.0f);
    EXPECT_TRUE(p.lose->activeSelf());
    EXPECT_TRUE(sp->failed);

    p.lose->setActive(false);  // while the panel is up, or after it, every touch loses again
    // The panel is hidden by hand and the handler called again. A handler or controller that
    // reacted just to the first loss would leave the panel hidden.
    wall->getComponent<game::OnCollideLostGame>()->onCollisionEnter(engine::Collision{});
    EXPECT_TRUE(p.lose->activeSelf());
}

TEST_F(MiscTest, ADeadlyObstacleWithoutALevelDoesNothing) {
    Panels p = makePanels();
    StartPointScript* sp = controller(p);
    frames(1);
    ASSERT_EQ(StartPointScript::activeScript.get(), sp);
    // The destruction is completed by the following frame. The static activeScript must then read
    // as null, or the obstacle below would call into an object that is gone.
    eng->destroy(&sp->gameObject());
    frames(1);
    EXPECT_EQ(StartPointScript::activeScript.get(), nullptr) << "a destroyed controller reads as absent";
    GameObject* wall = root("Wall");
    auto* deadly = wall->addComponent<game::OnCollideLostGame>();
    activate(wall);
    deadly->onCollisionEnter(engine::Collision{});
    EXPECT_FALSE(p.lose->activeSelf());
    // Both the lose panel and its canvas stay hidden: with no controller there is nobody to show
    // them.
    EXPECT_FALSE(p.canvas->activeSelf());
}

TEST_F(MiscTest, FirstLevelWhitensTheFirstImageOfTheSubtree) {
    GameObject* panel = root("Panel");
    // The icon lies two levels down but in the first branch, and the other image is a direct child
    // added later. Whitening the icon shows that the search goes down a branch before moving to
    // the next; a search level by level would pick the other one.
    GameObject* deeper = child(child(panel, "Row"), "Icon");
    auto* first = deeper->addComponent<engine::Image>();
    first->color = {0.2f, 0.3f, 0.4f, 0.5f};
    auto* second = child(panel, "Later")->addComponent<engine::Image>();
    second->color = {0, 0, 0, 1};
    GameObject* g = root("Fix");
    g->addComponent<game::FirstLevel>()->color = panel;
    activate(panel);
    activate(g);
    frames(1);
    EXPECT_EQ(first->color, Color(1, 1, 1, 1));
    EXPECT_EQ(second->color, Color(0, 0, 0, 1));

    // Starts fully transparent, so the check also covers alpha, which has to become 1 like the
    // colours.
    auto* own = panel->addComponent<engine::Image>();  // the object itself comes first
    own->color = {0, 0, 0, 0};
    GameObject* g2 = root("Fix2");
    g2->addComponent<game::FirstLevel>()->color = panel;
    activate(g2);
    frames(1);
    EXPECT_EQ(own->color, Color(1, 1, 1, 1));
}

// ---------------------------------------------------------------- cameras, turntable, horn, modes

class OrbitTest : public MiscTest {
protected:
    // The pivot and the camera are activated before the carrier, so both objects are live when the
    // orbit script on the carrier starts. The carrier stands away from the origin, so a script
    // that ignored its position would be noticed.
    void SetUp() override {
        MiscTest::SetUp();
        carrier = root("Carrier", {5, 0, 5});
        pivot = root("Pivot");
        cam = root("Cam");
        orbit = carrier->addComponent<game::Camera_movement>();
        orbit->player_cam = cam;
        orbit->center_point = pivot;
        orbit->distance = 6;
        orbit->min_height = 1;
        orbit->max_height = 4;
        orbit->orbiting_speed = 90;
        orbit->vertical_speed = 10;
        activate(pivot);
        activate(cam);
        activate(carrier);
    }
    void pointer(float x, float y) {
        // The script keeps supplying these axis values on later frames until another call replaces
        // it, so one call can cover a long run of frames.
        engine::Input::of(*eng).setScript([x, y](engine::Input& in, float) {
            in.setAxis("Mouse X", x);
            in.setAxis("Mouse Y", y);
        });
    }
    // The camera's height above the pivot.
    float height() const { return cam->transform().position().y - pivot->transform().position().y; }

    GameObject *carrier, *pivot, *cam;
    game::Camera_movement* orbit;
};

TEST_F(OrbitTest, WithoutPointerMovementTheCameraKeepsItsOrbitAndFollows) {
    frames(1, 0.02f);
    Vec3 first = cam->transform().position();
    EXPECT_NEAR(pivot->transform().position().y, 1.57f, 1e-5);
    EXPECT_NEAR(height(), 1, 1e-5) << "the height starts at 0 and is clamped";
    // The carrier moves by +10 in x and -10 in z. The camera must move by the same amounts, with
    // its height and the pivot's yaw unchanged: following is not orbiting.
    carrier->transform().setPosition({15, 0, -5});
    frames(10, 0.02f);
    Vec3 moved = cam->transform().position();
    EXPECT_NEAR(moved.x - first.x, 10, 1e-4);
    EXPECT_NEAR(moved.z - first.z, -10, 1e-4);
    EXPECT_NEAR(height(), 1, 1e-5);
    EXPECT_NEAR(pivot->transform().eulerAngles().y, 0, 1e-4);
    // Behind the pivot, looking at it.
    EXPECT_NEAR(moved.z, -5 - 6, 1e-4);
    Vec3 look = cam->transform().forward();
    Vec3 toPivot = (pivot->transform().position() - moved).normalized();
    // Both vectors have length 1, so a dot product of 1 means that they point the same way,
    // straight at the pivot.
    EXPECT_NEAR(look.dot(toPivot), 1, 1e-4);
}

TEST_F(OrbitTest, PointerMovementOrbitsAndTheHeightStaysInItsRange) {
    pointer(1, 0);
    frames(10, 0.02f);
    // 90 degrees a second for 10 frames of 0.02 seconds, with the pointer axis at 1, makes 90 x
    // 0.2 = 18 degrees.
    EXPECT_NEAR(pivot->transform().eulerAngles().y, 18, 1e-3);
    pointer(0, -5);  // pointer down raises the camera
    // Far more frames than the climb from 1 to 4 needs, so the height has to stop at the upper
    // limit and stay there.
    frames(200, 0.02f);
    EXPECT_NEAR(height(), 4, 1e-5);
    // A jump much larger than the whole range must end exactly on the lower limit of 1, not below
    // the pivot.
    pointer(0, 1000);
    frames(3, 0.02f);
    EXPECT_NEAR(height(), 1, 1e-5);
}

TEST_F(MiscTest, ATurntableTurnsAFullCircleInThreePointSixSeconds) {
    GameObject* g = root("Display", {}, 30);
    g->transform().setEulerAngles({10, 30, 0});
    g->addComponent<game::Rotate>();
    activate(g);
    // A frame of zero length lets the component start without using up turning time, so the two
    // runs below measure the full 3.6 seconds.
    frames(1, 0.0f);  // starts without turning
    run(1.8f);
    // 360 degrees in 3.6 seconds is 100 a second. Half the time gives 180, and 30 + 180 = 210. The
    // second half reaches 390, which the transform reports as 30 while the component's own angle
    // keeps counting. The tilt of 10 must survive the turning.
    EXPECT_NEAR(g->transform().eulerAngles().y, 210, 1e-2);
    EXPECT_NEAR(g->transform().eulerAngles().x, 10, 1e-3);
    run(1.8f);
    EXPECT_NEAR(g->transform().eulerAngles().y, 30, 1e-2);
    EXPECT_NEAR(g->getComponent<game::Rotate>()->angle.y, 390, 1e-2) << "the yaw is not wrapped";
}

TEST_F(MiscTest, TheHornSoundsWhileTheButtonIsHeld) {
    GameObject* g = root("Horn");
    auto* source = g->addComponent<engine::AudioSource>();
    source->clip = "horn";
    source->loop = true;
    auto* button = g->addComponent<engine::Button>();
    auto* horn = g->addComponent<game::Korna>();
    activate(g);
    frames(1);
    // The horn finds the audio source on its own object, as the test does not assign one.
    EXPECT_EQ(horn->ses.get(), source);
    button->onPointerDown.invoke();
    EXPECT_TRUE(source->isPlaying());
    run(0.5f);
    EXPECT_GT(source->time(), 0.4f);
    // Pressed again without a release in between, when the clip is about half a second in. The
    // position must drop back to the start although the sound is already playing.
    button->onPointerDown.invoke();
    EXPECT_LT(source->time(), 0.01f) << "a press plays the horn from its start";
    button->onPointerUp.invoke();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(MiscTest, TheInputModeMarkerFollowsTheMode) {
    GameObject* g = root("Settings");
    auto* settings = g->addComponent<game::GamePlay_Settings>();
    std::vector<GameObject*> marks;
    // The order fixes what a mode shows: mode 1 is entry 0, mode 2 is entry 1, and entry 2 stands
    // for the remaining modes.
    for (const char* n : {"Tilt", "Wheel", "Buttons"}) {
        marks.push_back(child(g, n));
        settings->Cnt_select.push_back(marks.back());
    }
    activate(g);
    struct Case {
        int mode;
        bool shown[3];
    };
    // 7 and -1 are no listed modes and must fall back to the last marker instead of indexing the
    // list. Mode 1 comes again at the end to show that a marker that was hidden can return.
    const Case cases[] = {{1, {true, false, false}}, {2, {false, true, false}},  {0, {false, false, true}},
                          {7, {false, false, true}}, {-1, {false, false, true}}, {1, {true, false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        engine::MobileInput::setMode(c.mode);
        // The marker is brought up to date by a frame, not by setMode itself.
        frames(1);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(marks[size_t(i)]->activeSelf(), c.shown[i]) << i;
    }
}

// ---------------------------------------------------------------- appearance

class AppearanceTest : public MiscTest {
protected:
    GameObject* body;
    std::vector<GameObject*> doors;
    game::MaterialLoader* loader;
    const Material primer{"primer", Color(0.5f, 0.5f, 0.5f), ""};

    // The whole model starts in primer, so a part that was not painted can be recognised. The
    // lists and the body are handed over before activation, and the choice is made afterwards by
    // the test, which then calls LoadMaterial itself.
    void build(int doorCount, std::vector<Material> colors, std::vector<Material> textures) {
        GameObject* model = root("Model");
        body = child(model, "Body");
        body->addComponent<engine::MeshRenderer>()->setMaterial(primer);
        loader = model->addComponent<game::MaterialLoader>();
        loader->busBody = body;
        for (int i = 0; i < doorCount; ++i) {
            doors.push_back(child(model, "Door" + std::to_string(i)));
            doors.back()->addComponent<engine::MeshRenderer>()->setMaterial(primer);
            loader->busDoors.push_back(doors.back());
        }
        loader->colors = std::move(colors);
        loader->textures = std::move(textures);
        activate(model);
    }
    const Material& on(GameObject* g) const { return g->getComponent<engine::MeshRenderer>()->material(); }
};

const Material kRed{"red", Color(1, 0, 0), ""};
const Material kBlue{"blue", Color(0, 0, 1), ""};
const Material kStripes{"stripes", Color(), "stripes.png"};

TEST_F(AppearanceTest, TheChosenMaterialGoesOnTheBodyAndEveryDoor) {
    build(2, {kRed, kBlue}, {kStripes});
    loader->currentMaterialIndex = 1;
    loader->LoadMaterial();
    EXPECT_EQ(on(body), kBlue);
    for (auto* d : doors) EXPECT_EQ(on(d), kBlue);
    // isTexture switches the list that the index refers to: index 0 now means the stripes, not
    // red. Doors must follow the body on a second change too, not just on the first.
    loader->isTexture = true;
    loader->currentMaterialIndex = 0;
    loader->LoadMaterial();
    EXPECT_EQ(on(body), kStripes);
    for (auto* d : doors) EXPECT_EQ(on(d), kStripes);
}

TEST_F(AppearanceTest, AChoiceOutsideTheListLeavesTheModelAsItIs) {
    struct Case {
        bool texture;
        int index;
    };
    // The first row matters most: index 0 exists in the colours but not in the empty textures, and
    // it must not be looked up in the wrong list. 2 is one past the last colour, and -1 must not
    // wrap round to a large index.
    const Case cases[] = {{true, 0}, {false, 2}, {false, -1}, {true, 5}};
    build(1, {kRed, kBlue}, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.texture << " " << c.index);
        loader->isTexture = c.texture;
        loader->currentMaterialIndex = c.index;
        loader->LoadMaterial();
        EXPECT_EQ(on(body), primer) << "no fallback to the other list";
        EXPECT_EQ(on(doors[0]), primer);
    }
}

TEST_F(AppearanceTest, ABusWithoutDoorsChangesOnlyItsBody) {
    build(0, {kRed}, {});
    // Painting has to be confined to the parts the loader was given. With no doors listed, a
    // search of the scene for something to paint would reach this object.
    GameObject* bystander = root("Other");
    bystander->addComponent<engine::MeshRenderer>()->setMaterial(primer);
    activate(bystander);
    // No index or list is chosen here, so this also shows the defaults: the first entry of the
    // colours.
    loader->LoadMaterial();
    EXPECT_EQ(on(body), kRed);
    EXPECT_EQ(on(bystander), primer);
}

TEST_F(MiscTest, CarColorPaintsOneSlotWithAColourOfItsList) {
    const std::vector<Color> palette{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    GameObject* car = root("Car");
    auto* r = car->addComponent<engine::MeshRenderer>();
    r->materials = {primerSlot(), primerSlot()};
    GameObject* twin = root("Twin");  // another car built from the same material
    auto* twinRenderer = twin->addComponent<engine::MeshRenderer>();
    // The twin receives an equal copy of the slots. Painting must change the car's own slot and
    // not material data that both cars refer to, which the last check confirms.
    twinRenderer->materials = r->materials;
    auto* paint = car->addComponent<game::CarColor>();
    paint->car = car;
    paint->material = 1;
    paint->carColor = palette;
    activate(twin);
    activate(car);

    std::set<std::vector<float>> seen;
    // The activation above painted the car once, and each pass looks at the current colour before
    // switching the car off and on for another draw. If the four colours are equally likely,
    // twelve draws that all agree have a chance of 1 in 4 to the power 11, about one in four
    // million.
    for (int i = 0; i < 12; ++i) {
        Color c = r->materials[1].color;
        EXPECT_NE(std::find(palette.begin(), palette.end(), c), palette.end());
        seen.insert({c.r, c.g, c.b});
        // Slot 0 is the neighbour of the painted slot 1 and must keep its primer.
        EXPECT_EQ(r->materials[0], primerSlot());
        car->setActive(false);
        car->setActive(true);
    }
    EXPECT_GT(seen.size(), 1u) << "each enable draws again";
    EXPECT_EQ(twinRenderer->materials[1], primerSlot());
}

TEST_F(MiscTest, CarColorWithNothingToDoLeavesTheCar) {
    struct Case {
        const char* what;
        bool withCar;
        int slot;
        std::vector<Color> palette;
    };
    // Each row takes away one thing the painter needs. The empty palette must not be drawn from,
    // and slot 3 does not exist on a car with one material.
    const Case cases[] = {{"no colours", true, 0, {}},
                          {"no car", false, 0, {{1, 0, 0}}},
                          {"no such slot", true, 3, {{1, 0, 0}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* car = root("Car");
        auto* r = car->addComponent<engine::MeshRenderer>();
        r->materials = {primerSlot()};
        GameObject* g = root("Painter");
        auto* paint = g->addComponent<game::CarColor>();
        if (c.withCar) paint->car = car;
        paint->material = c.slot;
        paint->carColor = c.palette;
        activate(car);
        activate(g);
        EXPECT_EQ(r->materials, std::vector<Material>{primerSlot()});
    }
}

// ---------------------------------------------------------------- level selection

TEST_F(MiscTest, TheLevelSelectorShowsOnlyTheLoadedLevelsContent) {
    struct Child {
        const char* name;
        const char* tag;
    };
    // A child tagged "mekan" has a list of levels as its name; an untagged child must be named
    // exactly as the level. The space in " 7,8" belongs to its first entry, so that child shows
    // for 8 but not for 7. Level 12 must match as a whole entry.
    const Child children[] = {{"3,7,12", "mekan"}, {" 7,8", "mekan"}, {"7", ""}, {"12", ""}, {"3,7", ""}};
    struct Case {
        const char* level;
        bool shown[5];
    };
    // Level 5 is in no name, so everything is hidden. For "3,7" the untagged child matches as
    // plain text, while the tagged lists are compared entry by entry and do not match.
    const Case cases[] = {
        {"3", {true, false, false, false, false}},  {"7", {true, false, true, false, false}},
        {"12", {true, false, false, true, false}},  {"8", {false, true, false, false, false}},
        {"5", {false, false, false, false, false}}, {"3,7", {false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        freshRun();
        playing(c.level);
        // Stored before the selector starts, because its start is when the quality is applied.
        store->setInt("QualityLevel", 4);
        GameObject* levels = root("Levels");
        std::vector<GameObject*> kids;
        for (const Child& ch : children) {
            kids.push_back(child(levels, ch.name));
            kids.back()->tag = ch.tag;
        }
        levels->addComponent<game::LevelSelector>();
        activate(levels);
        frames(1);
        for (size_t i = 0; i < kids.size(); ++i)
            EXPECT_EQ(kids[i]->activeSelf(), c.shown[i]) << children[i].name;
        EXPECT_EQ(engine::QualitySettings::level(), 4) << "the stored quality is applied again";
    }
}

TEST_F(MiscTest, PearlsPayForAResumeOrASkip) {
    struct Case {
        const char* what;
        bool skip;
        int pearls;
        int cost;
        bool paid;
    };
    // The last row carries a price set in the scene instead of the default: 5 pearls at a price of
    // 3 leave 2. The short rows are one pearl below the price, so the comparison has to accept
    // equality and nothing less.
    const Case cases[] = {
        {"resume, exactly enough", false, 1, 1, true},  {"resume, short", false, 0, 1, false},
        {"skip, exactly enough", true, 8, 8, true},     {"skip, short", true, 7, 8, false},
        {"resume at a scene price", false, 5, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshRun();
        playing("9");
        db().Pearl(c.pearls);
        Panels p = makePanels();
        auto* sp = makeController(p, {});
        sp->SpawnBus = false;
        // With a single life one collision is enough to lose the level and bring up the panel that
        // the buttons act on.
        sp->life = 1;
        activate(&sp->gameObject());
        run(3);
        sp->collide();
        ASSERT_TRUE(p.lose->activeSelf());
        GameObject* popup = root("NoMoney");
        GameObject* button = root("Button");
        if (c.skip) {
            auto* b = button->addComponent<game::LevelSkipper>();
            // Checks the built-in price before the case's own price replaces it.
            EXPECT_EQ(b->Pearl, 8);
            b->Pearl = c.cost;
            b->nomoney = popup;
            activate(button);
            b->Click();
        } else {
            auto* b = button->addComponent<game::LevelResumer>();
            EXPECT_EQ(b->Pearl, 1);
            b->Pearl = c.cost;
            b->nomoney = popup;
            activate(button);
            b->Click();
        }
        // A refused purchase must leave the pearls untouched and show the popup. A paid one must
        // close the lose panel, and just the skip raises the win panel.
        EXPECT_EQ(db().Pearl(), c.paid ? c.pearls - c.cost : c.pearls);
        EXPECT_EQ(popup->activeSelf(), !c.paid);
        EXPECT_EQ(p.lose->activeSelf(), !c.paid);
        EXPECT_EQ(p.win->activeSelf(), c.paid && c.skip);
        // A paid resume gives a life back, so 0 becomes 1. A skip ends the level as a win and
        // leaves the count at 0, as a refusal does.
        EXPECT_EQ(sp->life, c.paid && !c.skip ? 1 : 0);
    }
}

TEST_F(MiscTest, WithoutARunningLevelTheButtonsKeepThePearls) {
    // 20 pearls would pay for both buttons, 1 + 8, so an unchanged amount can be put down to the
    // missing level and not to a lack of pearls.
    db().Pearl(20);
    GameObject* g = root("Buttons");
    auto* resume = g->addComponent<game::LevelResumer>();
    auto* skip = g->addComponent<game::LevelSkipper>();
    activate(g);
    resume->Click();
    skip->Click();
    EXPECT_EQ(db().Pearl(), 20);
}

// ---------------------------------------------------------------- a level scene read from data

TEST_F(MiscTest, ALevelSceneConfiguresEveryBehaviourByName) {
    // The level is chosen before the scene is loaded, because the selector decides what to show
    // when it starts.
    playing("2");
    auto result = eng->loader().loadScene("Level");
    // A failed load stops the test here with the loader's message, before the null scene is
    // activated.
    ASSERT_NE(result.scene, nullptr) << result.error;
    eng->activateScene(std::move(result.scene));
    // Reports a wrong path by name. It uses EXPECT because gtest's ASSERT macros return without a
    // value and cannot be used in a function that returns a pointer.
    auto at = [&](const std::string& path) {
        GameObject* g = eng->activeScene().findPath(path);
        EXPECT_NE(g, nullptr) << path;
        return g;
    };
    // Just over a second, so that the displays that refresh once a second have had their first
    // tick.
    run(1.1f);
    EXPECT_TRUE(at("Levels/2")->activeSelf());
    EXPECT_FALSE(at("Levels/1")->activeSelf()) << "the other level's content is hidden";
    EXPECT_TRUE(at("Levels/1,2")->activeSelf());
    auto* sp = StartPointScript::activeScript.get();
    ASSERT_NE(sp, nullptr);
    // Several start points may be in the data, so this checks that the active controller is the
    // one inside the level that is shown.
    EXPECT_EQ(&sp->gameObject(), at("Levels/2/StartPoint"));
    EXPECT_EQ(sp->life, 2);
    EXPECT_FLOAT_EQ(sp->arrow_dist, 7);
    // The tolerance of 0.05 seconds allows for the frames in which the controller started.
    EXPECT_NEAR(sp->getRemainingTime(), 90 - 1.1f, 0.05f);
    ASSERT_EQ(sp->busStops.size(), 2u);
    auto* first = sp->busStops[0]->getComponent<game::BusStopScript>();
    EXPECT_TRUE(first->gameObject().activeSelf());
    EXPECT_FALSE(first->area->disabled);
    EXPECT_EQ(first->area->tolarance, engine::Vec2(1.5f, 2.5f));
    GameObject* bus = sp->bus.get();
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->name, "golf");
    EXPECT_NE(bus->getComponent<game::LifeScript>(), nullptr);
    EXPECT_EQ(at("Hud/Lives")->getComponent<engine::Text>()->text, "0/2");
    EXPECT_EQ(at("Hud/Pearls")->getComponent<engine::Text>()->text, "10");
    // The limit is 90 seconds. 1:28 stands for 88 and a fraction, which is what is left at the
    // first tick once slightly more than a second has passed.
    EXPECT_EQ(at("Hud/Time")->getComponent<engine::Text>()->text, "1:28");

    sp->Lose();
    // activeInHierarchy also requires the parents to be shown, so this proves that the reason can
    // be seen. For the other reason its own flag is enough: being off by itself hides it whatever
    // its parents do.
    EXPECT_TRUE(at("Canvas/Lose/ReasonLose/Crashed")->activeInHierarchy());
    EXPECT_FALSE(at("Canvas/Lose/ReasonTime/TimesUp")->activeSelf());
    EXPECT_EQ(at("Canvas/Lose/LoseGain")->getComponent<engine::Text>()->text, "0");
    // Goes through the button's click and not the skipper's method, so the connection made in the
    // scene data is tested as well. The price of 8 comes out of the 10 pearls shown earlier.
    at("Canvas/Lose/Skip")->getComponent<engine::Button>()->click();
    EXPECT_TRUE(at("Canvas/Win")->activeInHierarchy());
    EXPECT_EQ(at("Canvas/Win/WinGain")->getComponent<engine::Text>()->text, "1500");
    EXPECT_EQ(db().Pearl(), 10 - 8);
}

}  // namespace
