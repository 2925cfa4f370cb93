/*
 * Replays kernel touchpad events and checks the contact frames made from them. Slot, id, position
 * and tool events change the translator's stored state, and a report turns that state into one
 * frame with positions scaled to 0...1. The kernel sends changes only, so whatever an event
 * doesn't mention has to survive from earlier reports. The last test passes the frames on to the
 * next stage, which turns contacts into touches with phases.
 */
#include "input/evdev_contact_translator.h"
#include "input/trackpad_contact_frames.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

using namespace perchlight;

namespace {

// A recorded sequence reads like the kernel's: events, then a report.
KernelInputEvent slot(int value) { return {0, EV_ABS, ABS_MT_SLOT, value}; }
// Applies to the slot selected last. An id of -1 means that the finger in it has lifted.
KernelInputEvent track(int id) { return {0, EV_ABS, ABS_MT_TRACKING_ID, id}; }
KernelInputEvent posX(int value) { return {0, EV_ABS, ABS_MT_POSITION_X, value}; }
KernelInputEvent posY(int value) { return {0, EV_ABS, ABS_MT_POSITION_Y, value}; }
// The cast is needed because braces do not allow an int variable to narrow to the 16-bit code.
KernelInputEvent tool(int code, int value) { return {0, EV_KEY, static_cast<std::uint16_t>(code), value}; }
KernelInputEvent toolType(int value) { return {0, EV_ABS, ABS_MT_TOOL_TYPE, value}; }
// The report alone carries a time in these tests, so a frame's timestamp must come from it.
KernelInputEvent report(double time) { return {time, EV_SYN, SYN_REPORT, 0}; }

// A touchpad 0...1000 wide and 0...500 high with five slots.
TouchpadDescription touchpad(int slotCount = 5) { return {{0, 1000}, {0, 500}, slotCount}; }

// consume() answers with a frame at a report and with nothing for the events in between, so the
// result has one entry per report.
std::vector<ContactFrame> translate(EvdevContactTranslator& translator, const std::vector<KernelInputEvent>& events) {
    std::vector<ContactFrame> frames;
    for (const auto& event : events) {
        if (auto frame = translator.consume(event)) frames.push_back(*frame);
    }
    return frames;
}

}  // namespace

TEST(EvdevContactTranslator, TurnsSlotEventsIntoFramesPerReport) {
    EvdevContactTranslator translator(touchpad());
    const auto frames = translate(translator, {
                                                  slot(0),       track(40), posX(250),
                                                  posY(100),     slot(1),   track(41),
                                                  posX(500),     posY(250), tool(BTN_TOOL_DOUBLETAP, 1),
                                                  report(10.5),  slot(0),   posX(260),
                                                  report(10.51), slot(1),   track(-1),
                                                  report(10.52), slot(0),   track(-1),
                                                  report(10.53),
                                              });
    ASSERT_EQ(frames.size(), 4u);
    // 250 of 1000 gives 0.25 and 100 of 500 gives 0.2. State 3 marks a finger that has just
    // landed, 4 one that was there before.
    EXPECT_EQ(frames[0], (ContactFrame{{{40, 3, {0.25, 0.2}}, {41, 3, {0.5, 0.5}}}, 10.5}));
    // Finger 41 sent nothing in this report but is listed all the same, and finger 40 keeps its y
    // of 0.2 after a change of x alone.
    EXPECT_EQ(frames[1], (ContactFrame{{{40, 4, {0.26, 0.2}}, {41, 4, {0.5, 0.5}}}, 10.51}));
    EXPECT_EQ(frames[2], (ContactFrame{{{40, 4, {0.26, 0.2}}}, 10.52}));
    // The frame after the last lift is empty but still delivered. Without it, a later stage would
    // not learn that the fingers are gone.
    EXPECT_EQ(frames[3], (ContactFrame{{}, 10.53}));
}

TEST(EvdevContactTranslator, FingersDownWhenReadingStartsAreAlreadyTouching) {
    // Finger 7 comes from the slot state passed in at construction, with no event of its own. It
    // is reported as 4, not as a landing, while finger 8, which arrives by events, gets 3.
    EvdevContactTranslator translator(touchpad(), {{7, 100, 100, false}, {}}, 0);
    const auto frames = translate(translator, {slot(1), track(8), posX(900), posY(400), report(1)});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].contacts, (std::vector<TrackpadContact>{{7, 4, {0.1, 0.2}}, {8, 3, {0.9, 0.8}}}));
}

TEST(EvdevContactTranslator, ANewTrackingIdInTheSameSlotIsANewTouch) {
    EvdevContactTranslator translator(touchpad());
    const auto frames = translate(translator, {
                                                  slot(0),
                                                  track(1),
                                                  posX(100),
                                                  posY(100),
                                                  report(1),
                                                  track(1),
                                                  report(1.01),  // the same id again changes nothing
                                                  track(2),
                                                  posX(600),
                                                  report(1.02),
                                              });
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].contacts, (std::vector<TrackpadContact>{{1, 4, {0.1, 0.2}}}));
    // The id changed without a -1 in between, and the new finger still counts as landing. Its y
    // was not sent again, so it takes over the 0.2 stored in the slot.
    EXPECT_EQ(frames[2].contacts, (std::vector<TrackpadContact>{{2, 3, {0.6, 0.2}}}));
}

TEST(EvdevContactTranslator, ClampsPositionsBeyondTheAdvertisedRange) {
    // A minimum other than zero checks that it is subtracted. Unclamped, 130 would give 230 / 200
    // = 1.15 and 5 would give -0.5.
    TouchpadDescription description{{-100, 100}, {10, 20}, 2};
    EvdevContactTranslator translator(description);
    const auto frames = translate(translator, {slot(0), track(1), posX(130), posY(5), report(1)});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].contacts[0].position, (Point{1, 0}));
    // The next stage has its own check of what may be delivered, and the clamped frame must pass
    // it.
    EXPECT_TRUE(isDeliverableContactFrame(frames[0].contacts, frames[0].timestamp));
}

TEST(EvdevContactTranslator, IgnoresSlotsTheDeviceDidNotAnnounce) {
    EvdevContactTranslator translator(touchpad(2));
    // Two slots are numbered 0 and 1, so the id and position sent after slot 5 must be dropped and
    // not land in another slot. The report still yields a frame, and choosing slot 1 afterwards
    // works as usual.
    const auto frames = translate(translator, {slot(5), track(9), posX(100), report(1), slot(1), track(3), report(2)});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0].contacts.empty());
    EXPECT_EQ(frames[1].contacts.size(), 1u);
    EXPECT_EQ(frames[1].contacts[0].id, 3);
}

TEST(EvdevContactTranslator, PalmsAreListedAsNotTouching) {
    EvdevContactTranslator translator(touchpad());
    // Tool type 2 turns the finger into a palm in mid-touch. Nothing resets the type before id 4
    // arrives, so the new id itself has to clear the mark.
    const auto frames = translate(
        translator, {
                        slot(0), track(1), posX(100), posY(100), report(1), toolType(2), report(1.1), track(-1),
                        report(1.2), track(4), report(1.3),  // a new touch in the slot is a finger again
                    });
    ASSERT_EQ(frames.size(), 4u);
    // The palm stays in the list with its state changed; it leaves the list when its id goes to
    // -1.
    EXPECT_EQ(frames[1].contacts[0].state, TrackpadContact::notTouchingState);
    EXPECT_FALSE(frames[1].contacts[0].isTouching());
    EXPECT_EQ(frames[3].contacts[0].state, TrackpadContact::madeTouchState);
}

TEST(EvdevContactTranslator, AddsFingersThatATwoSlotTouchpadCannotTrack) {
    EvdevContactTranslator translator(touchpad(2));
    // The tool keys tell how many fingers are down even when there are too few slots to follow
    // them. With two tracked, a triple tap adds one contact and a quadruple tap adds two. The keys
    // switch off and on between reports, so the count may be used at the report alone.
    const auto frames = translate(translator, {
                                                  slot(0),
                                                  track(1),
                                                  posX(200),
                                                  posY(100),
                                                  slot(1),
                                                  track(2),
                                                  posX(400),
                                                  posY(300),
                                                  tool(BTN_TOOL_TRIPLETAP, 1),
                                                  report(1),
                                                  tool(BTN_TOOL_TRIPLETAP, 0),
                                                  tool(BTN_TOOL_QUADTAP, 1),
                                                  report(1.01),
                                                  tool(BTN_TOOL_QUADTAP, 0),
                                                  tool(BTN_TOOL_DOUBLETAP, 1),
                                                  report(1.02),
                                              });
    ASSERT_EQ(frames.size(), 3u);
    // The third finger sits at the centre of the two tracked ones.
    ASSERT_EQ(frames[0].contacts.size(), 3u);
    EXPECT_EQ(frames[0].contacts[2].state, TrackpadContact::madeTouchState);
    // Halfway between 0.2 and 0.4 across, and between 0.2 and 0.6 in y.
    EXPECT_DOUBLE_EQ(frames[0].contacts[2].position.x, 0.3);
    EXPECT_DOUBLE_EQ(frames[0].contacts[2].position.y, 0.4);
    EXPECT_LT(frames[0].contacts[2].id, 0);  // never a kernel tracking id
    // A fourth joins; the third keeps its id and is touching now.
    ASSERT_EQ(frames[1].contacts.size(), 4u);
    // A new id here would look like one finger lifting and another landing.
    EXPECT_EQ(frames[1].contacts[2].id, frames[0].contacts[2].id);
    EXPECT_EQ(frames[1].contacts[2].state, TrackpadContact::touchingState);
    EXPECT_EQ(frames[1].contacts[3].state, TrackpadContact::madeTouchState);
    // With the count back at two, the tracked fingers suffice and both added ones disappear.
    EXPECT_EQ(frames[2].contacts.size(), 2u);
}

TEST(EvdevContactTranslator, ATouchpadWithEnoughSlotsGetsNoExtraFingers) {
    EvdevContactTranslator translator(touchpad(5));
    // Three fingers are announced and one is tracked, but five slots can hold them all, so the
    // slots are believed and nothing is made up.
    const auto frames = translate(translator, {slot(0), track(1), posX(200), tool(BTN_TOOL_TRIPLETAP, 1), report(1)});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].contacts.size(), 1u);
}

TEST(EvdevContactTranslator, RecordedThreeFingerTapBecomesTouchesThatLandAndLift) {
    // Three fingers landing over two reports and lifting together, as a
    // touchpad reports a quick tap.
    EvdevContactTranslator translator(touchpad());
    // Shared by the whole loop, because phases come from comparing a frame with the ones before
    // it. The frames have to go in by order of time.
    TrackpadContactFrames frames;
    std::vector<std::vector<AppSwitchTouch>> touches;
    for (const auto& frame :
         translate(translator, {
                                   slot(0),   track(10),     posX(300),     posY(200), slot(1),       track(11),
                                   posX(450), posY(210),     report(2.000), slot(2),   track(12),     posX(600),
                                   posY(220), report(2.012), slot(0),       posX(302), report(2.024), slot(0),
                                   track(-1), slot(1),       track(-1),     slot(2),   track(-1),     report(2.150),
                               })) {
        // value() throws if a frame is turned down, which fails the test at that point.
        touches.push_back(frames.consume(frame.contacts, frame.timestamp).value());
    }
    ASSERT_EQ(touches.size(), 4u);
    EXPECT_EQ(touches[0].size(), 2u);
    // Finger 12 arrives one report after the others and begins on its own: 600 of 1000 is 0.6, 220
    // of 500 is 0.44.
    EXPECT_EQ(touches[1][2], (AppSwitchTouch{12, {0.6, 0.44}, AppSwitchTouch::Phase::began}));
    EXPECT_EQ(touches[2][0].phase, AppSwitchTouch::Phase::moved);
    // The translator's last frame is empty, so these three ended touches are built from the
    // contacts remembered from the frame before.
    ASSERT_EQ(touches[3].size(), 3u);
    for (const auto& touch : touches[3]) EXPECT_EQ(touch.phase, AppSwitchTouch::Phase::ended);
}
