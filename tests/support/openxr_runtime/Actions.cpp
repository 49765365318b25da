// The test runtime's actions: action sets, actions, suggested bindings, attaching, syncing,
// reading states, action spaces and haptics. Inputs come from the script's devices through the
// bindings of each hand's current interaction profile.
#include "Objects.h"

#include <cmath>

namespace keyhole::xrrt {

namespace {

// The top-level user paths accepted as subaction paths by CreateAction and as queries by
// GetCurrentInteractionProfile. They are matched as text because an XrPath only has meaning
// through its instance's PathText. Only the first two lead to a device; HandOf gives -1 for the
// rest.
constexpr const char* kTopLevel[] = {"/user/hand/left", "/user/hand/right", "/user/head", "/user/gamepad",
                                     "/user/treadmill"};

// Accepts a non-empty name of lowercase letters, digits, '-', '_' and '.': "grip_pose" passes,
// "Grip" fails at its first character. The termination check has to come first, since the loop
// stops only at a NUL.
bool WellFormedName(const char* s, size_t size) {
    if (!Terminated(s, size) || s[0] == '\0')
        return false;
    for (const char* c = s; *c; ++c) {
        if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '-' || *c == '_' || *c == '.'))
            return false;
    }
    return true;
}

// Translates the API's action type into the kind ResolveBinding matches inputs against. The
// default stands for vibration, the one type left once CreateAction has refused everything outside
// its five.
ActionKind KindOf(XrActionType t) {
    switch (t) {
        case XR_ACTION_TYPE_BOOLEAN_INPUT:
            return ActionKind::Bool;
        case XR_ACTION_TYPE_FLOAT_INPUT:
            return ActionKind::Float;
        case XR_ACTION_TYPE_VECTOR2F_INPUT:
            return ActionKind::Vec2;
        case XR_ACTION_TYPE_POSE_INPUT:
            return ActionKind::Pose;
        default:
            return ActionKind::Vibration;
    }
}

// The hand (0, 1) of a subaction path, -1 for another top-level path, -2 for none.
int HandOf(Instance& in, XrPath p) {
    if (p == XR_NULL_PATH)
        return -2;
    const std::string* t = in.PathText(p);
    if (t && *t == "/user/hand/left")
        return 0;
    if (t && *t == "/user/hand/right")
        return 1;
    // A path with no text also ends up here, so callers validate the path first (PathText or
    // CheckSubaction) where an unknown path must be an error rather than "no controller".
    return -1;
}

// Checks a subaction path given with an action: null, or one the action was made with.
XrResult CheckSubaction(Action& a, XrPath p) {
    if (p == XR_NULL_PATH)
        return XR_SUCCESS;
    if (!a.set->instance->PathText(p))
        return XR_ERROR_PATH_INVALID;
    for (XrPath s : a.subactions) {
        if (s == p)
            return XR_SUCCESS;
    }
    // An action created without subaction paths has an empty list, so for it every known path
    // other than null is unsupported.
    return XR_ERROR_PATH_UNSUPPORTED;
}

// Tells whether the set belongs to this session. This differs from ActionSet::attached, which is
// set by whichever session attaches the set and freezes it for further changes.
bool Attached(Session& s, const ActionSet* set) {
    for (const ActionSet* a : s.attached) {
        if (a == set)
            return true;
    }
    return false;
}

// Reads one scalar from a device, with buttons as 1 or 0. Clicks of the trigger and grip are
// derived from the analog value at 0.5, so a trigger at 0.6 reads 1 and at 0.49 reads 0.
// Source::Axis falls to the default because Evaluate takes the two-dimensional value from the
// device itself.
float Read(const Device& d, Source src) {
    switch (src) {
        case Source::Trigger:
            return d.trigger;
        case Source::TriggerClick:
            return d.trigger >= 0.5f ? 1.0f : 0.0f;
        case Source::Grip:
            return d.grip;
        case Source::GripClick:
            return d.grip >= 0.5f ? 1.0f : 0.0f;
        case Source::Primary:
            return d.primary ? 1.0f : 0.0f;
        case Source::Secondary:
            return d.secondary ? 1.0f : 0.0f;
        case Source::Menu:
            return d.menu ? 1.0f : 0.0f;
        case Source::AxisX:
            return d.axis.x;
        case Source::AxisY:
            return d.axis.y;
        case Source::AxisClick:
            return d.axisClick ? 1.0f : 0.0f;
        default:
            return 0.0f;
    }
}

// Calls f(binding) for every binding of `action` that reads a device now: on the current
// profile of a connected hand, within the filter (-2 both hands, 0 left, 1 right, -1 neither).
template <class F>
void ForBindings(Session& s, const Action& action, int filter, F f) {
    Instance& in = *s.instance;
    if (filter == -1)
        return;  // a top-level path without controllers
    for (int h = 0; h < 2; ++h) {
        // Hand h uses devices[h + 1], so left is device 1 and right is device 2. A hand with no
        // current profile or no connection contributes nothing, even when bindings were suggested
        // for it.
        if ((filter >= 0 && filter != h) || s.current[h] == XR_NULL_PATH || !s.devices[h + 1].connected)
            continue;
        const auto it = in.suggested.find(s.current[h]);
        if (it == in.suggested.end())
            continue;
        for (const SuggestedBinding& b : it->second) {
            // The match is by handle, not pointer: suggestions stay in the instance after
            // DestroyAction, and a stale entry must not be followed to its action.
            if (b.action == action.handle && b.binding.hand == h)
                f(b);
        }
    }
}

// Looks for the action's set in the list given to the last sync. A null subaction path there
// enables both hands; otherwise only the named one, so a set synced with just the left path is
// inactive for hand 1. A negative `hand` asks whether the set is active at all.
bool SetActive(Session& s, const Action& a, int hand) {
    for (const auto& [set, sub] : s.activeSets) {
        if (set != a.set)
            continue;
        if (sub == XR_NULL_PATH || hand < 0 || HandOf(*s.instance, sub) == hand)
            return true;
    }
    return false;
}

// Merges all live bindings of an action into one value for the given filter (as in ForBindings).
// Only the value and `active` are filled in; SyncActions adds `changed` and `lastChange`, which
// need the previous value.
ActionValue Evaluate(Session& s, const Action& a, int filter) {
    ActionValue v;
    // Without focus every action reads as inactive, whatever the devices report.
    if (s.state != XR_SESSION_STATE_FOCUSED)
        return v;
    ForBindings(s, a, filter, [&](const SuggestedBinding& b) {
        if (!SetActive(s, a, b.binding.hand))
            return;
        // Active means that a usable binding exists, not that anything is pressed: a released
        // trigger still gives an active action with value 0.
        v.active = true;
        const Device& d = s.devices[b.binding.hand + 1];
        const Input& input = *b.binding.input;
        switch (a.type) {
            case XR_ACTION_TYPE_BOOLEAN_INPUT:
                // Any pressed source is enough. An analog source bound to a boolean action counts
                // as pressed from 0.5 up.
                v.b = v.b || Read(d, input.source) >= 0.5f;
                break;
            case XR_ACTION_TYPE_FLOAT_INPUT: {
                const float x = Read(d, input.source);
                // The largest magnitude wins and keeps its sign: with 0.3 on one hand and -0.8 on
                // the other the result is -0.8. On a tie the binding visited first stays.
                if (std::abs(x) > std::abs(v.f))
                    v.f = x;
                break;
            }
            case XR_ACTION_TYPE_VECTOR2F_INPUT: {
                // A source other than the full axis counts as a zero vector, which can never be
                // longer than the current value and so changes nothing.
                const glm::vec2 x = input.source == Source::Axis ? d.axis : glm::vec2(0.0f);
                if (glm::length(x) > glm::length(v.v))
                    v.v = x;
                break;
            }
            // Pose and vibration actions carry no value here; `active` is their whole result.
            default:
                break;
        }
    });
    return v;
}

// Shared lookup behind the state getters, with checks ordered from handles to attachment, type and
// subaction path. `s` and `out` may be used only on success, and only under the caller's lock,
// since `out` can point into the session's stored values.
XrResult GetState(Session*& s, XrSession session, const XrActionStateGetInfo* info, XrActionType type,
                  const ActionValue*& out) {
    s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || info->type != XR_TYPE_ACTION_STATE_GET_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    Action* a = GetAction(info->action);
    if (!a)
        return XR_ERROR_HANDLE_INVALID;
    if (a->set->instance != s->instance)
        return XR_ERROR_VALIDATION_FAILURE;
    if (!Attached(*s, a->set))
        return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    if (a->type != type)
        return XR_ERROR_ACTION_TYPE_MISMATCH;
    if (const XrResult r = CheckSubaction(*a, info->subactionPath); r != XR_SUCCESS)
        return r;
    static const ActionValue kInactive;
    const auto it = s->values.find(a->handle);
    const int hand = HandOf(*s->instance, info->subactionPath);
    // Slots match those SyncActions fills: 0 is both hands combined, 1 left, 2 right. A null
    // subaction path (-2) therefore reads slot 0.
    const int slot = hand == -2 ? 0 : hand + 1;
    // An action that has not been synced yet, or a path such as "/user/gamepad", reads as inactive
    // rather than failing. The end test must precede the use of `it`.
    out = it == s->values.end() || hand == -1 ? &kInactive : &it->second[slot];
    return XR_SUCCESS;
}

// Shared checks for starting and stopping haptics. It mirrors GetState but demands a vibration
// action and also refuses a lost session. Both output references are meaningful only when it
// returns XR_SUCCESS.
XrResult HapticAction(Session*& s, XrSession session, const XrHapticActionInfo* info, Action*& a) {
    s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || info->type != XR_TYPE_HAPTIC_ACTION_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    a = GetAction(info->action);
    if (!a)
        return XR_ERROR_HANDLE_INVALID;
    if (a->set->instance != s->instance)
        return XR_ERROR_VALIDATION_FAILURE;
    if (!Attached(*s, a->set))
        return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    if (a->type != XR_ACTION_TYPE_VIBRATION_OUTPUT)
        return XR_ERROR_ACTION_TYPE_MISMATCH;
    if (s->lost)
        return XR_ERROR_SESSION_LOST;
    return CheckSubaction(*a, info->subactionPath);
}

// A new action set's or action's names: well formed and not taken among `others`.
template <class T>
XrResult CheckNames(const char* name, size_t nameSize, const char* localized, size_t localizedSize,
                    const std::vector<T*>& others) {
    if (!WellFormedName(name, nameSize))
        return XR_ERROR_NAME_INVALID;
    if (!Terminated(localized, localizedSize) || localized[0] == '\0')
        return XR_ERROR_LOCALIZED_NAME_INVALID;
    // Uniqueness holds only within the list passed in: sets are compared across their instance,
    // actions within their own set. Two sets may therefore both own an action named "grab".
    for (const T* other : others) {
        if (other->name == name)
            return XR_ERROR_NAME_DUPLICATED;
        if (other->localized == localized)
            return XR_ERROR_LOCALIZED_NAME_DUPLICATED;
    }
    return XR_SUCCESS;
}

// Inverse of HandOf for 0 and 1; callers pass the hand of a resolved binding.
const char* HandPath(int h) {
    return h == 0 ? "/user/hand/left" : "/user/hand/right";
}

}  // namespace

// Creates a set whose two names are unique in the instance. Nothing is built until all checks have
// passed, so a failed call leaves both the instance and `out` unchanged.
KEYHOLE_XRRT_API(CreateActionSet)(XrInstance instance, const XrActionSetCreateInfo* info, XrActionSet* out) {
    std::lock_guard guard(Lock());
    Instance* in = GetInstance(instance);
    if (!in)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || !out || info->type != XR_TYPE_ACTION_SET_CREATE_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    if (const XrResult r =
            CheckNames(info->actionSetName, sizeof info->actionSetName, info->localizedActionSetName,
                       sizeof info->localizedActionSetName, in->actionSets);
        r != XR_SUCCESS)
        return r;
    auto set = std::make_unique<ActionSet>();
    set->instance = in;
    set->name = info->actionSetName;
    set->localized = info->localizedActionSetName;
    set->priority = info->priority;
    *out = Adopt<XrActionSet>(std::move(set), in->actionSets);
    return XR_SUCCESS;
}

KEYHOLE_XRRT_API(DestroyActionSet)(XrActionSet actionSet) {
    std::lock_guard guard(Lock());
    ActionSet* set = GetActionSet(actionSet);
    if (!set)
        return XR_ERROR_HANDLE_INVALID;
    // The actions go first, while the set that lists them still exists; afterwards their handles
    // no longer resolve.
    for (Action* a : set->actions)
        Unregister(a->handle);
    std::erase(set->instance->actionSets, set);
    // Sessions keep raw pointers to the set in both lists, and the next sync walks `attached`, so
    // both must be purged before the set goes away.
    for (Session* s : set->instance->sessions) {
        std::erase(s->attached, set);
        std::erase_if(s->activeSets, [set](const auto& p) { return p.first == set; });
    }
    // Comes last because the steps above still read the set's instance and actions.
    Unregister(set->handle);
    return XR_SUCCESS;
}

KEYHOLE_XRRT_API(CreateAction)(XrActionSet actionSet, const XrActionCreateInfo* info, XrAction* out) {
    std::lock_guard guard(Lock());
    ActionSet* set = GetActionSet(actionSet);
    if (!set)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || !out || info->type != XR_TYPE_ACTION_CREATE_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    // Rejecting unknown types here lets KindOf and Evaluate rely on their default branches.
    switch (info->actionType) {
        case XR_ACTION_TYPE_BOOLEAN_INPUT:
        case XR_ACTION_TYPE_FLOAT_INPUT:
        case XR_ACTION_TYPE_VECTOR2F_INPUT:
        case XR_ACTION_TYPE_POSE_INPUT:
        case XR_ACTION_TYPE_VIBRATION_OUTPUT:
            break;
        default:
            return XR_ERROR_VALIDATION_FAILURE;
    }
    if (info->countSubactionPaths > 0 && !info->subactionPaths)
        return XR_ERROR_VALIDATION_FAILURE;
    // Attaching freezes a set: from then on neither new actions nor new suggested bindings are
    // accepted for it.
    if (set->attached)
        return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
    if (const XrResult r = CheckNames(info->actionName, sizeof info->actionName, info->localizedActionName,
                                      sizeof info->localizedActionName, set->actions);
        r != XR_SUCCESS)
        return r;
    std::vector<XrPath> subs;
    for (uint32_t i = 0; i < info->countSubactionPaths; ++i) {
        const XrPath p = info->subactionPaths[i];
        const std::string* text = set->instance->PathText(p);
        if (!text)
            return XR_ERROR_PATH_INVALID;
        bool top = false;
        for (const char* t : kTopLevel)
            top = top || *text == t;
        // Each subaction path must be one of the top-level paths and may appear once. Passing the
        // left hand twice fails on the second entry, before any action is created.
        if (!top || std::find(subs.begin(), subs.end(), p) != subs.end())
            return XR_ERROR_PATH_UNSUPPORTED;
        subs.push_back(p);
    }
    auto a = std::make_unique<Action>();
    a->set = set;
    a->name = info->actionName;
    a->localized = info->localizedActionName;
    a->type = info->actionType;
    a->subactions = std::move(subs);
    *out = Adopt<XrAction>(std::move(a), set->actions);
    return XR_SUCCESS;
}

// Removes the action from its set, then drops its handle; the order matters because the first step
// still reads the action. Suggested bindings and stored session values refer to it by handle and
// stay behind.
KEYHOLE_XRRT_API(DestroyAction)(XrAction action) {
    std::lock_guard guard(Lock());
    Action* a = GetAction(action);
    if (!a)
        return XR_ERROR_HANDLE_INVALID;
    std::erase(a->set->actions, a);
    Unregister(a->handle);
    return XR_SUCCESS;
}

// Stores the bindings an application proposes for one interaction profile. ForBindings later reads
// them for whichever hand has that profile as its current one.
KEYHOLE_XRRT_API(SuggestInteractionProfileBindings)
(XrInstance instance, const XrInteractionProfileSuggestedBinding* info) {
    std::lock_guard guard(Lock());
    Instance* in = GetInstance(instance);
    if (!in)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || info->type != XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING ||
        info->countSuggestedBindings == 0 || !info->suggestedBindings)
        return XR_ERROR_VALIDATION_FAILURE;
    // Two different failures: a path handle the instance does not know is invalid, while a known
    // path that names no supported profile is unsupported.
    const std::string* profilePath = in->PathText(info->interactionProfile);
    if (!profilePath)
        return XR_ERROR_PATH_INVALID;
    const Profile* profile = FindProfile(*profilePath);
    if (!profile)
        return XR_ERROR_PATH_UNSUPPORTED;
    // Collected aside and stored only once every entry has passed, so one bad binding leaves the
    // earlier suggestions for this profile intact.
    std::vector<SuggestedBinding> list;
    for (uint32_t i = 0; i < info->countSuggestedBindings; ++i) {
        const XrActionSuggestedBinding& sb = info->suggestedBindings[i];
        Action* a = GetAction(sb.action);
        if (!a)
            return XR_ERROR_HANDLE_INVALID;
        if (a->set->instance != in)
            return XR_ERROR_VALIDATION_FAILURE;
        if (a->set->attached)
            return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
        const std::string* path = in->PathText(sb.binding);
        if (!path)
            return XR_ERROR_PATH_INVALID;
        SuggestedBinding b{a->handle, sb.binding, {}};
        // Besides accepting or refusing the path for this kind of action, this fills in the hand
        // and input that ForBindings and Evaluate read later.
        if (!ResolveBinding(*profile, *path, KindOf(a->type), b.binding))
            return XR_ERROR_PATH_UNSUPPORTED;
        // An action with declared subaction paths can be bound only to those hands: one declared
        // for the left hand refuses a binding under "/user/hand/right". With none declared, either
        // hand is fine.
        if (!a->subactions.empty()) {
            const XrPath hand = in->Known(HandPath(b.binding.hand));
            if (std::find(a->subactions.begin(), a->subactions.end(), hand) == a->subactions.end())
                return XR_ERROR_PATH_UNSUPPORTED;
        }
        list.push_back(b);
    }
    // Replaces the profile's whole list instead of adding to it: three bindings followed by a call
    // with one leave just that one.
    in->suggested[info->interactionProfile] = std::move(list);
    return XR_SUCCESS;
}

KEYHOLE_XRRT_API(AttachSessionActionSets)(XrSession session, const XrSessionActionSetsAttachInfo* info) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || info->type != XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO || info->countActionSets == 0 ||
        !info->actionSets)
        return XR_ERROR_VALIDATION_FAILURE;
    // A session takes its sets in a single call; a second call is refused while any are attached.
    if (!s->attached.empty())
        return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
    std::vector<ActionSet*> sets;
    for (uint32_t i = 0; i < info->countActionSets; ++i) {
        ActionSet* set = GetActionSet(info->actionSets[i]);
        if (!set)
            return XR_ERROR_HANDLE_INVALID;
        if (set->instance != s->instance)
            return XR_ERROR_VALIDATION_FAILURE;
        sets.push_back(set);
    }
    // The flags are set only after the whole list has been validated, so a failed call freezes no
    // set.
    for (ActionSet* set : sets)
        set->attached = true;
    s->attached = std::move(sets);
    s->instance->record.Line("attach", s->frame, ", \"actionSets\": " + std::to_string(s->attached.size()));
    UpdateProfiles(*s);
    return XR_SUCCESS;
}

KEYHOLE_XRRT_API(GetCurrentInteractionProfile)
(XrSession session, XrPath topLevelUserPath, XrInteractionProfileState* state) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!state || state->type != XR_TYPE_INTERACTION_PROFILE_STATE)
        return XR_ERROR_VALIDATION_FAILURE;
    const std::string* text = s->instance->PathText(topLevelUserPath);
    if (!text)
        return XR_ERROR_PATH_INVALID;
    if (s->attached.empty())
        return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    bool top = false;
    for (const char* t : kTopLevel)
        top = top || *text == t;
    if (!top)
        return XR_ERROR_PATH_UNSUPPORTED;
    const int hand = HandOf(*s->instance, topLevelUserPath);
    // Head, gamepad and treadmill are valid questions with no profile to report, so they succeed
    // with a null path.
    state->interactionProfile = hand >= 0 ? s->current[hand] : XR_NULL_PATH;
    return XR_SUCCESS;
}

// Takes a snapshot of the devices for every action of the attached sets. The state getters read
// only this snapshot, so values stay constant between syncs even if the devices move on.
KEYHOLE_XRRT_API(SyncActions)(XrSession session, const XrActionsSyncInfo* info) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || info->type != XR_TYPE_ACTIONS_SYNC_INFO ||
        (info->countActiveActionSets > 0 && !info->activeActionSets))
        return XR_ERROR_VALIDATION_FAILURE;
    if (s->lost)
        return XR_ERROR_SESSION_LOST;
    std::vector<std::pair<ActionSet*, XrPath>> active;
    for (uint32_t i = 0; i < info->countActiveActionSets; ++i) {
        const XrActiveActionSet& as = info->activeActionSets[i];
        ActionSet* set = GetActionSet(as.actionSet);
        if (!set)
            return XR_ERROR_HANDLE_INVALID;
        if (!Attached(*s, set))
            return XR_ERROR_ACTIONSET_NOT_ATTACHED;
        if (as.subactionPath != XR_NULL_PATH) {
            if (!s->instance->PathText(as.subactionPath))
                return XR_ERROR_PATH_INVALID;
            // A subaction path is accepted if at least one action in the set declared it; it need
            // not be declared by all of them.
            bool declared = false;
            for (const Action* a : set->actions) {
                for (XrPath p : a->subactions)
                    declared = declared || p == as.subactionPath;
            }
            if (!declared)
                return XR_ERROR_PATH_UNSUPPORTED;
        }
        active.emplace_back(set, as.subactionPath);
    }
    // Must be replaced before the loop below, because Evaluate consults it through SetActive. A
    // request that failed above keeps the previous list.
    s->activeSets = std::move(active);
    // Time comes from the session's frame, so every change found in one sync carries the same
    // timestamp.
    const XrTime now = s->TimeOf(s->frame);
    // Covers all attached sets, not only the active ones, so that actions of a set left out of
    // this sync turn inactive instead of keeping old values.
    for (const ActionSet* set : s->attached) {
        for (const Action* a : set->actions) {
            std::array<ActionValue, 3>& slots = s->values[a->handle];
            for (int slot = 0; slot < 3; ++slot) {
                const ActionValue before = slots[slot];
                // Slot 0 evaluates with filter -2 (both hands), slot 1 with 0 (left) and slot 2
                // with 1 (right).
                ActionValue v = Evaluate(*s, *a, slot == 0 ? -2 : slot - 1);
                v.lastChange = before.lastChange;
                // A change needs the action active in both syncs. Going from 0.2 to 0.7 while
                // active sets `changed`; becoming active at 0.7 does not, though it still moves
                // `lastChange` through the test below.
                v.changed =
                    before.active && v.active && (v.b != before.b || v.f != before.f || v.v != before.v);
                if (v.changed || v.active != before.active)
                    v.lastChange = now;
                slots[slot] = v;
            }
        }
    }
    // XR_SESSION_NOT_FOCUSED is a success code in OpenXR: the sync did take place and left every
    // action inactive.
    return s->state == XR_SESSION_STATE_FOCUSED ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
}

namespace {

// The checks every state read shares, then `fill(value)` with the action's state as of the last sync.
template <class State, class Fill>
XrResult ReadState(XrSession session, const XrActionStateGetInfo* info, State* state, XrStructureType type,
                   XrActionType actionType, Fill fill) {
    std::lock_guard guard(Lock());
    // An invalid session handle takes precedence over a bad state structure, so the session is
    // looked up even on this path.
    if (!state || state->type != type)
        return GetSession(session) ? XR_ERROR_VALIDATION_FAILURE : XR_ERROR_HANDLE_INVALID;
    Session* s;
    const ActionValue* v;
    if (const XrResult r = GetState(s, session, info, actionType, v); r != XR_SUCCESS)
        return r;
    state->isActive = v->active;
    // Runs while the lock is still held, as `v` may point into values that the next sync
    // overwrites.
    fill(*v);
    return XR_SUCCESS;
}

// Copies the change data shared by the value-carrying states. An inactive action reports time 0,
// although the session keeps the moment it went inactive.
template <class State>
void Changes(State& state, const ActionValue& v) {
    state.changedSinceLastSync = v.changed;
    state.lastChangeTime = v.active ? v.lastChange : 0;
}

}  // namespace

KEYHOLE_XRRT_API(GetActionStateBoolean)
(XrSession session, const XrActionStateGetInfo* info, XrActionStateBoolean* state) {
    return ReadState(session, info, state, XR_TYPE_ACTION_STATE_BOOLEAN, XR_ACTION_TYPE_BOOLEAN_INPUT,
                     [&](const ActionValue& v) {
                         state->currentState = v.active && v.b;
                         Changes(*state, v);
                     });
}

KEYHOLE_XRRT_API(GetActionStateFloat)
(XrSession session, const XrActionStateGetInfo* info, XrActionStateFloat* state) {
    return ReadState(session, info, state, XR_TYPE_ACTION_STATE_FLOAT, XR_ACTION_TYPE_FLOAT_INPUT,
                     [&](const ActionValue& v) {
                         state->currentState = v.active ? v.f : 0.0f;
                         Changes(*state, v);
                     });
}

KEYHOLE_XRRT_API(GetActionStateVector2f)
(XrSession session, const XrActionStateGetInfo* info, XrActionStateVector2f* state) {
    return ReadState(session, info, state, XR_TYPE_ACTION_STATE_VECTOR2F, XR_ACTION_TYPE_VECTOR2F_INPUT,
                     [&](const ActionValue& v) {
                         state->currentState = v.active ? XrVector2f{v.v.x, v.v.y} : XrVector2f{0.0f, 0.0f};
                         Changes(*state, v);
                     });
}

KEYHOLE_XRRT_API(GetActionStatePose)
(XrSession session, const XrActionStateGetInfo* info, XrActionStatePose* state) {
    // A pose state has nothing beyond isActive, which ReadState has already written; the empty
    // callback only satisfies its signature.
    return ReadState(session, info, state, XR_TYPE_ACTION_STATE_POSE, XR_ACTION_TYPE_POSE_INPUT,
                     [](const ActionValue&) {});
}

KEYHOLE_XRRT_API(EnumerateBoundSourcesForAction)
(XrSession session, const XrBoundSourcesForActionEnumerateInfo* info, uint32_t capacity, uint32_t* count,
 XrPath* sources) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || info->type != XR_TYPE_BOUND_SOURCES_FOR_ACTION_ENUMERATE_INFO || !count)
        return XR_ERROR_VALIDATION_FAILURE;
    Action* a = GetAction(info->action);
    if (!a)
        return XR_ERROR_HANDLE_INVALID;
    if (!Attached(*s, a->set))
        return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    std::vector<XrPath> found;
    // Lists sources for both hands under their current profiles, so a disconnected hand
    // contributes none. Neither focus nor the active sets matter here, unlike in Evaluate.
    ForBindings(*s, *a, -2, [&](const SuggestedBinding& b) {
        // The same path may have been suggested more than once for an action; it is reported once,
        // in the order first met.
        if (std::find(found.begin(), found.end(), b.path) == found.end())
            found.push_back(b.path);
    });
    return FillCount(capacity, count, sources, found);
}

KEYHOLE_XRRT_API(GetInputSourceLocalizedName)
(XrSession session, const XrInputSourceLocalizedNameGetInfo* info, uint32_t capacity, uint32_t* count,
 char* buffer) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || info->type != XR_TYPE_INPUT_SOURCE_LOCALIZED_NAME_GET_INFO || !count)
        return XR_ERROR_VALIDATION_FAILURE;
    constexpr XrInputSourceLocalizedNameFlags kAll = XR_INPUT_SOURCE_LOCALIZED_NAME_USER_PATH_BIT |
                                                     XR_INPUT_SOURCE_LOCALIZED_NAME_INTERACTION_PROFILE_BIT |
                                                     XR_INPUT_SOURCE_LOCALIZED_NAME_COMPONENT_BIT;
    // At least one component must be requested, and no bit outside the three known ones.
    if (info->whichComponents == 0 || (info->whichComponents & ~kAll))
        return XR_ERROR_VALIDATION_FAILURE;
    const std::string* path = s->instance->PathText(info->sourcePath);
    if (!path)
        return XR_ERROR_PATH_INVALID;
    if (s->attached.empty())
        return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    int hand = -1;
    // The trailing slash means the path must name something below the hand; "/user/hand/left" by
    // itself has no localized source name.
    if (path->rfind("/user/hand/left/", 0) == 0)
        hand = 0;
    else if (path->rfind("/user/hand/right/", 0) == 0)
        hand = 1;
    const std::string* profilePath = hand >= 0 ? s->instance->PathText(s->current[hand]) : nullptr;
    const Profile* profile = profilePath ? FindProfile(*profilePath) : nullptr;
    if (!profile)
        return XR_ERROR_PATH_UNSUPPORTED;
    std::string name;
    // Joins the requested parts with single spaces, always in the order hand, profile, component.
    auto add = [&name](const std::string& part) { name += (name.empty() ? "" : " ") + part; };
    if (info->whichComponents & XR_INPUT_SOURCE_LOCALIZED_NAME_USER_PATH_BIT)
        add(hand == 0 ? "Left Hand" : "Right Hand");
    if (info->whichComponents & XR_INPUT_SOURCE_LOCALIZED_NAME_INTERACTION_PROFILE_BIT)
        add(profile->name);
    // The search for '/' starts at index 11, just past "/user/hand/", and so finds the slash after
    // the hand's name: index 15 for left, 16 for right. What remains begins with "input/" or
    // "output/", which is then cut off.
    if (info->whichComponents & XR_INPUT_SOURCE_LOCALIZED_NAME_COMPONENT_BIT) {
        // "/user/hand/left/input/trigger/value" -> "Trigger Value"
        std::string comp = path->substr(path->find('/', 11) + 1);
        if (comp.rfind("input/", 0) == 0 || comp.rfind("output/", 0) == 0)
            comp = comp.substr(comp.find('/') + 1);
        std::string words;
        bool start = true;
        for (char c : comp) {
            if (c == '/' || c == '_') {
                words += ' ';
                start = true;
            } else {
                // Uppercases a lowercase letter only at the start of a word, where words are split
                // at '/' and '_'. "squeeze/force" becomes "Squeeze Force".
                words += start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
                start = false;
            }
        }
        add(words);
    }
    return FillString(capacity, count, buffer, name);
}

KEYHOLE_XRRT_API(ApplyHapticFeedback)
(XrSession session, const XrHapticActionInfo* info, const XrHapticBaseHeader* feedback) {
    std::lock_guard guard(Lock());
    Session* s;
    Action* a;
    if (const XrResult r = HapticAction(s, session, info, a); r != XR_SUCCESS)
        return r;
    // The type has to be confirmed before the cast below, which reinterprets the header as a
    // vibration structure.
    if (!feedback || feedback->type != XR_TYPE_HAPTIC_VIBRATION)
        return XR_ERROR_VALIDATION_FAILURE;
    const auto& vib = *reinterpret_cast<const XrHapticVibration*>(feedback);
    // NaN and infinity are refused here because the clamp below would let a NaN amplitude through
    // into the record.
    if (!std::isfinite(vib.amplitude) || !std::isfinite(vib.frequency) || vib.frequency < 0.0f)
        return XR_ERROR_VALIDATION_FAILURE;
    if (s->state != XR_SESSION_STATE_FOCUSED)
        return XR_SESSION_NOT_FOCUSED;
    // Out-of-range amplitudes are limited, not refused: 1.7 is recorded as 1 and -0.5 as 0.
    const float amplitude = std::clamp(vib.amplitude, 0.0f, 1.0f);
    const int filter = HandOf(*s->instance, info->subactionPath);
    // Writes one record line per live binding, so a null subaction path can produce lines for both
    // hands. With no connected hand, or a path such as "/user/head", nothing is recorded and the
    // call still succeeds.
    ForBindings(*s, *a, filter, [&](const SuggestedBinding& b) {
        s->instance->record.Line("haptic", s->frame,
                                 std::string(", \"hand\": \"") + HandPath(b.binding.hand) +
                                     "\", \"amplitude\": " + Float9(amplitude) +
                                     ", \"duration\": " + std::to_string(vib.duration) +
                                     ", \"frequency\": " + Float9(vib.frequency));
    });
    return XR_SUCCESS;
}

// Passes the same checks and focus rule as ApplyHapticFeedback, then records a stop for each live
// binding. No playing state is kept, so a stop is recorded even if no vibration came before it.
KEYHOLE_XRRT_API(StopHapticFeedback)(XrSession session, const XrHapticActionInfo* info) {
    std::lock_guard guard(Lock());
    Session* s;
    Action* a;
    if (const XrResult r = HapticAction(s, session, info, a); r != XR_SUCCESS)
        return r;
    if (s->state != XR_SESSION_STATE_FOCUSED)
        return XR_SESSION_NOT_FOCUSED;
    const int filter = HandOf(*s->instance, info->subactionPath);
    ForBindings(*s, *a, filter, [&](const SuggestedBinding& b) {
        s->instance->record.Line("stopHaptic", s->frame,
                                 std::string(", \"hand\": \"") + HandPath(b.binding.hand) + "\"");
    });
    return XR_SUCCESS;
}

KEYHOLE_XRRT_API(CreateActionSpace)(XrSession session, const XrActionSpaceCreateInfo* info, XrSpace* out) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || !out || info->type != XR_TYPE_ACTION_SPACE_CREATE_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    Action* a = GetAction(info->action);
    if (!a)
        return XR_ERROR_HANDLE_INVALID;
    if (a->set->instance != s->instance)
        return XR_ERROR_VALIDATION_FAILURE;
    if (a->type != XR_ACTION_TYPE_POSE_INPUT)
        return XR_ERROR_ACTION_TYPE_MISMATCH;
    if (const XrResult r = CheckSubaction(*a, info->subactionPath); r != XR_SUCCESS)
        return r;
    const XrQuaternionf& q = info->poseInActionSpace.orientation;
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The orientation must have unit length to within 0.001: length 1.0005 passes, an all-zero
    // quaternion does not. The finite test is needed separately because a NaN length would make
    // the comparison false.
    if (!std::isfinite(len) || std::abs(len - 1.0f) >= 1e-3f)
        return XR_ERROR_POSE_INVALID;
    if (s->lost)
        return XR_ERROR_SESSION_LOST;
    auto sp = std::make_unique<Space>();
    sp->session = s;
    sp->isAction = true;
    // Kept as a handle so the space can outlive its action; ActionSpaceHand looks it up again on
    // each use.
    sp->action = a->handle;
    sp->subaction = info->subactionPath;
    sp->offset = FromXr(info->poseInActionSpace);
    *out = Adopt<XrSpace>(std::move(sp), s->spaces);
    return XR_SUCCESS;
}

// Finds the hand whose device currently drives an action space, or -1 if none does. It combines
// the last sync's result, which must be active, with the bindings and connections as they are now.
int ActionSpaceHand(Session& s, const Space& space) {
    Action* a = static_cast<Action*>(Lookup(space.action, ObjectType::Action));
    if (!a || !Attached(s, a->set))
        return -1;
    const int filter = HandOf(*s.instance, space.subaction);
    const auto it = s.values.find(a->handle);
    // The filter test comes first because -1 would otherwise index slot 0, the combined state of
    // both hands.
    if (filter == -1 || it == s.values.end() || !it->second[filter == -2 ? 0 : filter + 1].active)
        return -1;
    int hand = -1;
    ForBindings(s, *a, filter, [&](const SuggestedBinding& b) {
        // The first match wins, and ForBindings visits the left hand first. A space without a
        // subaction path thus follows the left hand when both are bound, and moves to the right if
        // the left disconnects.
        if (hand < 0 && SetActive(s, *a, b.binding.hand))
            hand = b.binding.hand;
    });
    return hand;
}

}  // namespace keyhole::xrrt
