// The test runtime's session states and the script player that drives them frame by frame.
#include "Objects.h"

#include <openxr/openxr_reflection.h>

namespace keyhole::xrrt {

// ---------------------------------------------------------------------------------------------
// Session states

namespace {

// The reflection list expands to one case per enumerator, so the text in the record is exactly the
// enumerator's spelling. A value outside the list leaves the switch and gets the fallback string.
const char* StateName(XrSessionState s) {
    switch (s) {
#define KEYHOLE_XRRT_STATE(name, value) \
    case name:                          \
        return #name;
        XR_LIST_ENUM_XrSessionState(KEYHOLE_XRRT_STATE)
#undef KEYHOLE_XRRT_STATE
    }
    return "XR_SESSION_STATE_UNKNOWN";
}

}  // namespace

// Ranks give Settle a ladder to walk. Every state not named here, READY and STOPPING among them,
// ranks 0, so the first step up from READY lands on SYNCHRONIZED. The numbers must agree with the
// order of kByRank.
int Rank(XrSessionState s) {
    switch (s) {
        case XR_SESSION_STATE_SYNCHRONIZED:
            return 1;
        case XR_SESSION_STATE_VISIBLE:
            return 2;
        case XR_SESSION_STATE_FOCUSED:
            return 3;
        default:
            return 0;
    }
}

namespace {

// Indexed by rank. Slot 0 is STOPPING because Settle reads it only when stepping down from rank 1;
// a climb starts by reading slot 1.
constexpr XrSessionState kByRank[4] = {XR_SESSION_STATE_STOPPING, XR_SESSION_STATE_SYNCHRONIZED,
                                       XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_FOCUSED};

}  // namespace

// Frame 0 lies at one second, in nanoseconds, which keeps times positive as OpenXR requires of a
// valid XrTime. At 90 frames a second, frame 90 is 1000000000 + 90 * 11111111 = 1999999990.
XrTime Session::TimeOf(int64_t f) const {
    return 1000000000 + f * Period();
}

// Rounded to whole nanoseconds before TimeOf multiplies it, so frames are evenly spaced: a rate of
// 72 gives 13888889.
int64_t Session::Period() const {
    return std::llround(1e9 / instance->script.settings.frameRate);
}

// Changes the field, the event queue and the record together, so the three tell the same story. It
// does not check that the step is a legal one; Settle picks the steps.
void SetState(Session& s, XrSessionState state) {
    s.state = state;
    XrEventDataSessionStateChanged e{XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED};
    e.session = ToHandle<XrSession>(s.handle);
    e.state = state;
    e.time = s.TimeOf(s.frame);
    s.instance->Queue(&e, sizeof e);
    s.instance->record.Line("state", s.frame, ", \"state\": " + Quoted(StateName(state)));
}

// Walks the state to where the flags want it, one rank at a time, so the application gets an event
// for each state on the way. An exit from FOCUSED sends VISIBLE, SYNCHRONIZED, STOPPING. When the
// state is already at its target, nothing is sent.
void Settle(Session& s) {
    // Loss comes before the running test, so a session that is not running is told too. The inner
    // test keeps the event from being sent twice.
    if (s.lost) {
        if (s.state != XR_SESSION_STATE_LOSS_PENDING)
            SetState(s, XR_SESSION_STATE_LOSS_PENDING);
        return;
    }
    // Flags changed before the session runs are only stored, and count at the next call once it
    // does. STOPPING ranks 0 like READY, so this return also keeps a stopping session from
    // climbing again.
    if (!s.running || s.state == XR_SESSION_STATE_STOPPING)
        return;
    // The first condition that fails decides: focus without visibility still gives 1,
    // SYNCHRONIZED.
    const int target = s.exitRequested ? 0 : !s.visibleFlag ? 1 : !s.focusedFlag ? 2 : 3;
    int rank = Rank(s.state);
    while (rank != target) {
        rank += rank < target ? 1 : -1;
        SetState(s, kByRank[rank]);
    }
}

// Only the first request counts. The flag is set before Settle because Settle reads it; if the
// session is not running, the flag waits there. The text in by goes into the record without
// escaping, so it must need none.
void RequestExit(Session& s, const char* by) {
    if (s.exitRequested)
        return;
    s.exitRequested = true;
    s.instance->record.Line("exitRequest", s.frame, std::string(", \"by\": \"") + by + "\"");
    Settle(s);
}

namespace {

// ---------------------------------------------------------------------------------------------
// The script player

void Apply(Session& s, const Op& op) {
    Instance& in = *s.instance;
    switch (op.kind) {
        case OpKind::Pose:
            for (int d = 0; d < kNodeCount; ++d) {
                // Nodes the op does not mention keep their last pose and inputs.
                if (!op.given[d])
                    continue;
                Device& dev = s.devices[d];
                dev.position = op.pose[d].position;
                dev.rotation = op.pose[d].rotation;
                if (d != kHead) {
                    dev.grip = op.pose[d].grip;
                    dev.trigger = op.pose[d].trigger;
                    dev.primary = op.pose[d].primary;
                }
            }
            break;
        case OpKind::Feature:
            ApplyFeature(s.devices[op.node], op);
            break;
        case OpKind::Connect:
            s.devices[op.node].connected = op.flag;
            in.record.Line("device", s.frame,
                           std::string(", \"node\": ") +
                               (op.node == kHead       ? "\"Head\""
                                : op.node == kLeftHand ? "\"LeftHand\""
                                                       : "\"RightHand\"") +
                               ", \"connected\": " + (op.flag ? "true" : "false"));
            // A hand's profile depends on whether its controller is connected, so it is worked out
            // again here.
            UpdateProfiles(s);
            break;
        case OpKind::Tracking:
            s.devices[op.node].tracked = op.flag;
            break;
        case OpKind::Focus:
            s.focusedFlag = op.flag;
            Settle(s);
            break;
        case OpKind::Visible:
            s.visibleFlag = op.flag;
            Settle(s);
            break;
        case OpKind::Profile:
            for (int h = 0; h < 2; ++h) {
                // A negative hand means both.
                if (op.hand < 0 || op.hand == h)
                    s.deviceProfile[h] = op.text;
            }
            UpdateProfiles(s);
            break;
        case OpKind::Exit:
            RequestExit(s, "runtime");
            break;
        case OpKind::Lost:
            s.lost = true;
            in.record.Line("lost", s.frame);
            Settle(s);
            break;
        case OpKind::Recenter: {
            const Pose head = EngineToXr(s.devices[kHead].position, s.devices[kHead].rotation);
            // The heading only: the head's forward (−Z) projected onto the floor.
            const glm::vec3 f = head.q * glm::vec3(0.0f, 0.0f, -1.0f);
            // Looking along −Z gives atan2(0, 1) = 0; looking along −X gives atan2(1, 0), a
            // quarter turn about +Y, which does carry −Z to −X. Pitch and roll drop out, so the
            // new space stays level.
            const float yaw = std::atan2(-f.x, -f.z);
            Pose next{glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)), head.p};
            XrEventDataReferenceSpaceChangePending e{XR_TYPE_EVENT_DATA_REFERENCE_SPACE_CHANGE_PENDING};
            e.session = ToHandle<XrSession>(s.handle);
            e.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
            e.changeTime = s.TimeOf(s.frame);
            e.poseValid = XR_TRUE;
            // Must come before s.local is replaced: it expresses the new origin in the old space.
            // With no rotation, a move from x = 1 to x = 3 reports x = 2.
            e.poseInPreviousSpace = ToXr(Compose(Inverse(s.local), next));
            s.local = next;
            in.Queue(&e, sizeof e);
            in.record.Line("recenter", s.frame);
            break;
        }
        case OpKind::Stage: {
            if (op.hasBounds) {
                s.bounds[0] = op.bounds[0];
                s.bounds[1] = op.bounds[1];
            }
            // New bounds are stored either way; only the event depends on the stage setting.
            if (in.script.settings.stage) {
                XrEventDataReferenceSpaceChangePending e{XR_TYPE_EVENT_DATA_REFERENCE_SPACE_CHANGE_PENDING};
                e.session = ToHandle<XrSession>(s.handle);
                e.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_STAGE;
                e.changeTime = s.TimeOf(s.frame);
                e.poseValid = XR_TRUE;
                // The identity pose says that the stage's origin has not moved.
                e.poseInPreviousSpace = ToXr(Pose{});
                in.Queue(&e, sizeof e);
            }
            in.record.Line("stage", s.frame);
            break;
        }
        // RunScript handles holds itself and does not pass them on to Apply.
        case OpKind::Hold:
            break;
    }
}

}  // namespace

// Plays ops until a hold, the end of the script or a loss, so all ops between two holds land in
// the same frame. It sets remaining but never lowers it; the caller has to count it down before
// more ops can play.
void RunScript(Session& s) {
    const std::vector<Op>& ops = s.instance->script.ops;
    // A hold of 0 frames does not stop the loop. A Lost op does at once: the ops after it are not
    // played and no scriptEnd is recorded.
    while (s.remaining == 0 && !s.lost) {
        if (s.cursor >= ops.size()) {
            // Later calls arrive here again with the cursor still at the end; the flag keeps the
            // line and the exit request to one each.
            if (!s.scriptEnded) {
                s.scriptEnded = true;
                s.instance->record.Line("scriptEnd", s.frame);
                if (s.instance->script.settings.exitAtEnd)
                    RequestExit(s, "script");
            }
            return;
        }
        const Op& op = ops[s.cursor++];
        if (op.kind == OpKind::Hold)
            s.remaining = op.frames;
        else
            Apply(s, op);
    }
}

// Works out both hands' profiles afresh and compares them with the current ones, so it can be
// called after any change that might matter and stays silent when nothing differs.
void UpdateProfiles(Session& s) {
    Instance& in = *s.instance;
    const bool attached = !s.attached.empty();
    bool changed = false;
    static const char* const kHands[2] = {"/user/hand/left", "/user/hand/right"};
    for (int h = 0; h < 2; ++h) {
        XrPath now = XR_NULL_PATH;
        // Hand h is device h + 1, as the head comes first. A hand without attached action sets, a
        // connected controller or a profile name falls to the null path.
        if (attached && s.devices[h + 1].connected && !s.deviceProfile[h].empty()) {
            const XrPath own = in.Known(s.deviceProfile[h]);
            const XrPath simple = in.Known("/interaction_profiles/khr/simple_controller");
            // The controller's own profile when the application suggested bindings for it; else the
            // simple controller, which every controller can stand in for.
            if (own != XR_NULL_PATH && in.suggested.count(own))
                now = own;
            else if (simple != XR_NULL_PATH && in.suggested.count(simple))
                now = simple;
        }
        if (now != s.current[h]) {
            s.current[h] = now;
            changed = true;
            const std::string* text = in.PathText(now);
            in.record.Line("profile", s.frame,
                           std::string(", \"hand\": \"") + kHands[h] +
                               "\", \"profile\": " + (text ? Quoted(*text) : std::string("null")));
        }
    }
    // One event covers both hands, while the record gets a line for each hand that changed.
    if (changed && attached) {
        XrEventDataInteractionProfileChanged e{XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED};
        e.session = ToHandle<XrSession>(s.handle);
        in.Queue(&e, sizeof e);
    }
}

}  // namespace keyhole::xrrt
