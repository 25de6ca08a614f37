/*
 * Keeps a fixed table of reference-counted objects behind integer handles, and offers it through
 * small module classes that create, hold, release and fill them. Calls on an existing object
 * resolve its handle with Find, then change reference counts through Hold and Drop. Rejected
 * arguments go through Refuse, so the shared counters in observed show how often a caller broke
 * the rules. New objects start with no references, so one has to be added before a release is
 * accepted.
 */
#include "HostObjects.h"

namespace msvc_host {

Observed observed;

namespace {

// Index = handle - 1; handles are handed out once, so a stale one is never live again.
StoredObject store[MaxObjects];
// Also the highest handle given out. It only grows, so MaxObjects limits the objects created over
// the whole process, not those live at one time.
uint32_t handlesUsed = 0;

CoderResult Refuse() {
    ++observed.refusedCalls;
    return ResultRefused;
}

}  // namespace

void ReservedCall(int32_t position) {
    ++observed.reservedCalls;
    observed.lastReservedPosition = position;
}

// Passing KindCount accepts an object of any kind. Handle 0, a handle not yet given out, a freed
// object and a kind mismatch all give null.
StoredObject* Find(HostHandle handle, Kind kind) {
    if (handle == 0 || handle > handlesUsed) return nullptr;
    StoredObject* object = &store[handle - 1];
    if (!object->live || (kind != KindCount && object->kind != kind)) return nullptr;
    return object;
}

// The count is raised before it is returned, so slot 0 gets handle 1, and 0 stays free to mean a
// full table.
HostHandle NewObject(Kind kind) {
    if (handlesUsed == MaxObjects) return 0;
    StoredObject* object = &store[handlesUsed++];
    memset(object, 0, sizeof *object);
    object->live = true;
    object->kind = kind;
    return handlesUsed;
}

void Hold(HostHandle handle) {
    if (StoredObject* object = Find(handle)) ++object->refs;
}

// The drop to 0 frees the object and drops what it refers to.
void Drop(HostHandle handle) {
    StoredObject* object = Find(handle);
    if (object == nullptr || object->refs <= 0) return;
    if (--object->refs > 0) return;
    // Cleared before the children are dropped, so a cycle leading back here finds no live object
    // and the recursion ends.
    object->live = false;
    for (uint32_t i = 0; i < object->itemCount; ++i) Drop(object->itemValues[i]);
    if (object->bag != 0) Drop(object->bag);
}

uint32_t LiveObjects() {
    uint32_t live = 0;
    for (uint32_t i = 0; i < handlesUsed; ++i) live += store[i].live ? 1 : 0;
    return live;
}

// The bag holds the value and the caller holds the bag, one reference each, so a single release of
// the bag frees both.
HostHandle MakeOptionBag(uint32_t key, int32_t number) {
    const HostHandle bag = NewObject(KindBag);
    const HostHandle value = NewObject(KindValue);
    StoredObject* cell = Find(value);
    cell->typeCode = 5;
    cell->number = number;
    StoredObject* holder = Find(bag);
    holder->itemKeys[0] = key;
    holder->itemValues[0] = value;
    holder->itemCount = 1;
    Hold(value);
    Hold(bag);
    return bag;
}

// ---- kind modules ----

CoderResult KindModule::Create(HostHandle* out, void*) {
    if (out == nullptr) return Refuse();
    *out = NewObject(kind);
    return *out != 0 ? ResultOk : Refuse();
}

CoderResult KindModule::AddRefObject(HostHandle object) {
    if (object == 0) return ResultOk;
    if (Find(object, kind) == nullptr) return Refuse();
    Hold(object);
    return ResultOk;
}

CoderResult KindModule::ReleaseObject(HostHandle object) {
    StoredObject* found = Find(object, kind);
    if (found == nullptr || found->refs <= 0) return Refuse();
    Drop(object);
    return ResultOk;
}

// A missing key is no error: the call succeeds with handle 0. A stored handle is returned without
// adding a reference.
CoderResult BagModule::GetItem(HostHandle bag, uint32_t key, HostHandle* value) {
    const StoredObject* holder = Find(bag, KindBag);
    if (holder == nullptr || value == nullptr) return Refuse();
    *value = 0;
    for (uint32_t i = 0; i < holder->itemCount; ++i) {
        if (holder->itemKeys[i] == key) *value = holder->itemValues[i];
    }
    return ResultOk;
}

CoderResult BagModule::SetItem(HostHandle bag, uint32_t key, HostHandle value) {
    StoredObject* holder = Find(bag, KindBag);
    if (holder == nullptr || Find(value, KindValue) == nullptr) return Refuse();
    // Held before the old value is dropped: storing the same value under its key again goes from 1
    // reference to 2 and back to 1, instead of being freed in between.
    Hold(value);
    for (uint32_t i = 0; i < holder->itemCount; ++i) {
        if (holder->itemKeys[i] == key) {
            const HostHandle old = holder->itemValues[i];
            holder->itemValues[i] = value;
            Drop(old);
            return ResultOk;
        }
    }
    if (holder->itemCount == MaxItems) {
        Drop(value);
        return Refuse();
    }
    holder->itemKeys[holder->itemCount] = key;
    holder->itemValues[holder->itemCount] = value;
    ++holder->itemCount;
    return ResultOk;
}

// For codes 3, 5 and 8 cell points to four bytes; for 13 it points to a pointer to the text, and
// size must be 0.
CoderResult ValueModule::SetValue(HostHandle value, uint32_t typeCode, const void* cell, uint32_t size) {
    StoredObject* object = Find(value, KindValue);
    if (object == nullptr || cell == nullptr) return Refuse();
    const HostHandle oldBag = object->bag;
    object->bag = 0;
    object->number = 0;
    object->text[0] = u'\0';
    switch (typeCode) {
    case 3:
    case 5:
        if (size != 4) return Refuse();
        memcpy(&object->number, cell, 4);
        break;
    case 8: {
        HostHandle bag = 0;
        if (size != 4) return Refuse();
        memcpy(&bag, cell, 4);
        if (Find(bag, KindBag) == nullptr) return Refuse();
        Hold(bag);
        object->bag = bag;
        break;
    }
    case 13: {
        const char16_t* text = nullptr;
        if (size != 0) return Refuse();
        memcpy(&text, cell, sizeof text);
        if (text == nullptr) return Refuse();
        uint32_t length = 0;
        // Stops at MaxText - 1 units to leave room for the terminator; longer text is cut and
        // still accepted.
        while (text[length] != u'\0' && length + 1 < MaxText) {
            object->text[length] = text[length];
            ++length;
        }
        object->text[length] = u'\0';
        break;
    }
    default:
        return Refuse();
    }
    object->typeCode = typeCode;
    // Dropped last, so that setting the same bag again, held a second time above, does not free
    // it.
    if (oldBag != 0) Drop(oldBag);
    return ResultOk;
}

// A value never set still has the type code 0 from NewObject and is refused.
CoderResult ValueModule::GetInteger(HostHandle value, int32_t* out) {
    const StoredObject* object = Find(value, KindValue);
    if (object == nullptr || out == nullptr || (object->typeCode != 3 && object->typeCode != 5)) return Refuse();
    *out = object->number;
    return ResultOk;
}

// ---- the host module object ----

HostModule::HostModule()
    : bagModule(new BagModule),
      valueModule(new ValueModule),
      listModule(new KindModule(KindList)),
      arrayModule(new KindModule(KindArray)) {
    // These references are given back in the destructor.
    bagModule->AddRef();
    valueModule->AddRef();
    listModule->AddRef();
    arrayModule->AddRef();
}

HostModule::~HostModule() {
    ++observed.moduleDestructions;
    bagModule->Release();
    valueModule->Release();
    listModule->Release();
    arrayModule->Release();
}

void HostModule::OnAddRef(int32_t* count) {
    ++observed.moduleAddRefs;
    observed.lastModuleAddRefCount = *count;
}

void HostModule::OnRelease(int32_t*) { ++observed.moduleReleases; }

// The block is kept (it is small, and there is one such object), so that a plug-in still
// reaching the object after its destruction is reported by the checks instead of crashing.
void HostModule::operator delete(void*, size_t) { ++observed.moduleFrees; }

}  // namespace msvc_host
