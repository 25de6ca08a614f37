/*
 * Keeps the host's property objects in one store, indexed by handle, and lets a plug-in reach them
 * through one module per kind. A call on a kind module is recorded first, then its handle is
 * looked up and checked for kind, and only then does the store change. Objects name each other by
 * handle and hold counted references, bags on their values and values on a bag, so one release can
 * destroy a whole chain. HostModule creates the kind modules over the shared store and reads or
 * fills that store directly, which leaves no record. Nothing here locks, so calls that reach one
 * store must not overlap.
 */
#include "host/HostObjects.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace host {

using Common::Helper::ValueTypeBag;
using Common::Helper::ValueTypeNumber;
using Common::Helper::ValueTypeText;
using Common::Helper::ValueTypeZero;

namespace {

// One record serves all kinds, and the kind decides which fields matter; lists and arrays use only
// kind and refs.
struct HostObject {
    ObjectKind kind = ObjectKind::Bag;
    // Starts at 0: a new object belongs to nobody until someone adds the first reference.
    int32_t refs = 0;
    // Bag: items in insertion order; each item holds one reference on its value.
    std::vector<std::pair<uint32_t, HostHandle>> items;
    // Value: what it holds; a bag value holds one reference on the bag.
    uint32_t typeCode = 0;
    int32_t number = 0;
    std::u16string text;
    HostHandle bag = 0;
};

// Index into the store's four counters, so the enumerators must stay within 0 to 3.
size_t KindIndex(ObjectKind kind) { return static_cast<size_t>(kind); }

}  // namespace

// All objects of one host module, shared by the module object and its kind modules so that a
// kind module the plug-in still holds never outlives the objects it names.
class ObjectStore {
public:
    const KindCallCounts& Counts(ObjectKind kind) const { return counts[KindIndex(kind)]; }
    const std::vector<HostCall>& Trace() const { return trace; }
    // Forgets the recorded calls only; objects and their references stay.
    void ResetCounts() {
        counts = {};
        trace.clear();
    }

    // The kind modules call this before they check arguments, so refused calls are counted too.
    void Record(ObjectKind kind, HostOperation operation, HostHandle object = 0) {
        KindCallCounts& count = counts[KindIndex(kind)];
        switch (operation) {
        case HostOperation::Create: ++count.create; break;
        case HostOperation::AddRefObject: ++count.addRefObject; break;
        case HostOperation::ReleaseObject: ++count.releaseObject; break;
        case HostOperation::GetItem: ++count.getItem; break;
        case HostOperation::SetItem: ++count.setItem; break;
        case HostOperation::SetValue: ++count.setValue; break;
        case HostOperation::GetInteger: ++count.getInteger; break;
        case HostOperation::ModuleAddRef: ++count.moduleAddRef; break;
        case HostOperation::ModuleRelease: ++count.moduleRelease; break;
        }
        // The trace stops growing at its limit while the counters go on, so in a long run the
        // totals can exceed the traced calls.
        if (trace.size() < HostModule::kMaxTracedCalls) trace.push_back(HostCall{kind, operation, object});
    }

    // Handles count up from 1, which leaves 0 free to mean no object.
    HostHandle Create(ObjectKind kind) {
        if (nextHandle == 0) return 0;  // all handles used up; never hand out one twice
        HostHandle handle = nextHandle++;
        HostObject& object = objects[handle];
        object.kind = kind;
        return handle;
    }

    // The pointer survives adding and erasing other objects, since unordered_map does not move its
    // elements; it ends when this object is erased.
    HostObject* Find(HostHandle handle) {
        auto found = objects.find(handle);
        return found == objects.end() ? nullptr : &found->second;
    }
    const HostObject* Find(HostHandle handle) const {
        auto found = objects.find(handle);
        return found == objects.end() ? nullptr : &found->second;
    }
    // A live handle of another kind counts as missing, so a value's handle passed as a bag is
    // refused.
    HostObject* Find(HostHandle handle, ObjectKind kind) {
        HostObject* object = Find(handle);
        return object != nullptr && object->kind == kind ? object : nullptr;
    }

    // Takes one reference on a live object.
    bool Hold(HostHandle handle) {
        HostObject* object = Find(handle);
        if (object == nullptr) return false;
        ++object->refs;
        return true;
    }

    // Drops one reference; the drop that reaches 0 destroys the object and drops the
    // references it held in turn. A count that is already 0 is not taken below it.
    bool Drop(HostHandle handle) {
        HostObject* object = Find(handle);
        if (object == nullptr || object->refs <= 0) return false;
        if (--object->refs > 0) return true;
        // A work list replaces recursion, so deep nesting does not use up the stack. For a bag
        // holding a value that holds a second bag, each with one reference, the loop runs three
        // times and erases one object each time.
        std::vector<HostHandle> pending{handle};
        while (!pending.empty()) {
            HostHandle dead = pending.back();
            pending.pop_back();
            auto found = objects.find(dead);
            if (found == objects.end()) continue;
            // Moved out before the erase, so its items and bag can still be walked once the map
            // entry is gone.
            HostObject gone = std::move(found->second);
            objects.erase(found);
            for (const auto& item : gone.items) DropInto(item.second, pending);
            if (gone.bag != 0) DropInto(gone.bag, pending);
        }
        return true;
    }

    // Stores value under key in bag, replacing an item of the same key in place.
    bool PutItem(HostHandle bag, uint32_t key, HostHandle value) {
        HostObject* holder = Find(bag, ObjectKind::Bag);
        // Both handles are checked before anything changes; a refused call leaves the bag as it
        // was.
        if (holder == nullptr || Find(value, ObjectKind::Value) == nullptr) return false;
        Hold(value);  // before the old one goes, in case it is the same value
        for (auto& item : holder->items) {
            if (item.first == key) {
                // The item names the new value before the old one is dropped, so the bag never
                // refers to a destroyed object.
                HostHandle old = std::exchange(item.second, value);
                Drop(old);
                return true;
            }
        }
        holder->items.emplace_back(key, value);
        return true;
    }

    // Sets what a value holds: a number (codes 3 and 5), a bag (8) or a copied text (13).
    CoderResult PutValue(HostHandle handle, uint32_t typeCode, const void* cell, uint32_t size) {
        HostObject* value = Find(handle, ObjectKind::Value);
        if (value == nullptr || cell == nullptr) return HostResultRefused;
        switch (typeCode) {
        case ValueTypeZero:
        case ValueTypeNumber: {
            if (size != sizeof(int32_t)) return HostResultRefused;
            int32_t number = 0;
            // Copied bytewise, so the caller's cell needs no particular alignment.
            std::memcpy(&number, cell, sizeof number);
            HostHandle oldBag = value->bag;
            *value = Reset(*value, typeCode);
            value->number = number;
            // Comes after the last write through value: dropping the old bag can destroy further
            // objects, even this value if that bag held its last reference.
            if (oldBag != 0) Drop(oldBag);
            return ResultOk;
        }
        case ValueTypeBag: {
            if (size != sizeof(HostHandle)) return HostResultRefused;
            HostHandle bag = 0;
            std::memcpy(&bag, cell, sizeof bag);
            if (Find(bag, ObjectKind::Bag) == nullptr) return HostResultRefused;
            // Taken before the old bag is dropped. Setting the same bag again moves its count from
            // 1 to 2 and back to 1; in the other order it would reach 0 and be destroyed.
            Hold(bag);
            HostHandle oldBag = value->bag;
            *value = Reset(*value, typeCode);
            value->bag = bag;
            if (oldBag != 0) Drop(oldBag);
            return ResultOk;
        }
        case ValueTypeText: {
            // For text the size must be 0: the cell holds a pointer to zero-terminated UTF-16, and
            // the length comes from the terminator.
            if (size != 0) return HostResultRefused;
            const char16_t* text = nullptr;
            std::memcpy(&text, cell, sizeof text);
            if (text == nullptr) return HostResultRefused;
            std::u16string copy;
            while (*text != u'\0') copy.push_back(*text++);
            HostHandle oldBag = value->bag;
            *value = Reset(*value, typeCode);
            // The value owns this copy, so the caller may free or change its text after the call.
            value->text = std::move(copy);
            if (oldBag != 0) Drop(oldBag);
            return ResultOk;
        }
        default:
            return HostResultRefused;
        }
    }

    size_t Size() const { return objects.size(); }

private:
    // Clears the contents but carries over kind and count, because holders of the value still rely
    // on their references. It does not drop the old bag; the caller saves that handle first and
    // drops it afterwards.
    static HostObject Reset(const HostObject& value, uint32_t typeCode) {
        HostObject fresh;
        fresh.kind = value.kind;
        fresh.refs = value.refs;
        fresh.typeCode = typeCode;
        return fresh;
    }

    // Like Drop, but an object that reaches 0 is queued for Drop's loop instead of being destroyed
    // here. A count reaches 0 once, so no handle is queued twice.
    void DropInto(HostHandle handle, std::vector<HostHandle>& pending) {
        HostObject* object = Find(handle);
        if (object == nullptr || object->refs <= 0) return;
        if (--object->refs == 0) pending.push_back(handle);
    }

    std::unordered_map<HostHandle, HostObject> objects;
    HostHandle nextHandle = 1;
    std::array<KindCallCounts, 4> counts{};
    std::vector<HostCall> trace;
};

namespace {

// The operations every kind module shares, written once over the store.
struct KindOperations {
    // Shared ownership: the store lives until the last module using it is gone.
    std::shared_ptr<ObjectStore> store;
    ObjectKind kind;

    CoderResult Create(HostHandle* out) {
        store->Record(kind, HostOperation::Create);
        if (out == nullptr) return HostResultRefused;
        // The new object has no references yet; the caller adds the first through AddRefObject, or
        // by putting a value into a bag.
        HostHandle handle = store->Create(kind);
        *out = handle;
        return handle != 0 ? ResultOk : HostResultRefused;
    }
    CoderResult AddRefObject(HostHandle object) {
        store->Record(kind, HostOperation::AddRefObject, object);
        // Handle 0 is accepted as nothing to count, while an unknown handle or one of another kind
        // is refused.
        if (object == 0) return ResultOk;
        if (store->Find(object, kind) == nullptr) return HostResultRefused;
        store->Hold(object);
        return ResultOk;
    }
    CoderResult ReleaseObject(HostHandle object) {
        store->Record(kind, HostOperation::ReleaseObject, object);
        // Handle 0 is refused here, unlike in AddRefObject, since no object has it. An object
        // whose count is already 0 is refused as well, because Drop returns false.
        if (store->Find(object, kind) == nullptr) return HostResultRefused;
        return store->Drop(object) ? ResultOk : HostResultRefused;
    }
    void OnAddRef() { store->Record(kind, HostOperation::ModuleAddRef); }
    void OnRelease() { store->Record(kind, HostOperation::ModuleRelease); }
};

// Adds keyed items to the shared operations; the bag keeps its own reference on each value stored.
class HostBagModule final : public Common::Helper::BagModule {
public:
    explicit HostBagModule(std::shared_ptr<ObjectStore> store) : ops{std::move(store), ObjectKind::Bag} {}

    void* DeletingDestructor(uint32_t flags) override { return Common::DestroyObject(this, flags); }
    CoderResult Create(HostHandle* out, Common::Variant::CreateParam*) override { return ops.Create(out); }
    CoderResult AddRefObject(HostHandle object) override { return ops.AddRefObject(object); }
    CoderResult ReleaseObject(HostHandle object) override { return ops.ReleaseObject(object); }
    void OnAddRef(int32_t*) override { ops.OnAddRef(); }
    void OnRelease(int32_t*) override { ops.OnRelease(); }

    // A missing key is no error: the call succeeds and writes 0. A value found is handed out
    // without a reference for the caller, so it lasts only as long as the bag or someone else
    // holds it.
    CoderResult GetItem(HostHandle bag, uint32_t key, HostHandle* value) override {
        ops.store->Record(ObjectKind::Bag, HostOperation::GetItem, bag);
        if (value == nullptr) return HostResultRefused;
        const HostObject* holder = ops.store->Find(bag, ObjectKind::Bag);
        if (holder == nullptr) return HostResultRefused;
        *value = 0;
        for (const auto& item : holder->items) {
            // PutItem keeps keys unique, so at most one item matches.
            if (item.first == key) *value = item.second;
        }
        return ResultOk;
    }
    // The bag adds a reference of its own, so the caller still has to release the one it took.
    CoderResult SetItem(HostHandle bag, uint32_t key, HostHandle value) override {
        ops.store->Record(ObjectKind::Bag, HostOperation::SetItem, bag);
        return ops.store->PutItem(bag, key, value) ? ResultOk : HostResultRefused;
    }

private:
    KindOperations ops;
};

class HostValueModule final : public Common::Helper::ValueModule {
public:
    explicit HostValueModule(std::shared_ptr<ObjectStore> store) : ops{std::move(store), ObjectKind::Value} {}

    void* DeletingDestructor(uint32_t flags) override { return Common::DestroyObject(this, flags); }
    CoderResult Create(HostHandle* out, Common::Variant::CreateParam*) override { return ops.Create(out); }
    CoderResult AddRefObject(HostHandle object) override { return ops.AddRefObject(object); }
    CoderResult ReleaseObject(HostHandle object) override { return ops.ReleaseObject(object); }
    void OnAddRef(int32_t*) override { ops.OnAddRef(); }
    void OnRelease(int32_t*) override { ops.OnRelease(); }

    // A refused call leaves the earlier contents of the value in place.
    CoderResult SetValue(HostHandle value, uint32_t typeCode, const void* cell, uint32_t size) override {
        ops.store->Record(ObjectKind::Value, HostOperation::SetValue, value);
        return ops.store->PutValue(value, typeCode, cell, size);
    }
    CoderResult GetInteger(HostHandle value, int32_t* out) override {
        ops.store->Record(ObjectKind::Value, HostOperation::GetInteger, value);
        if (out == nullptr) return HostResultRefused;
        const HostObject* object = ops.store->Find(value, ObjectKind::Value);
        if (object == nullptr) return HostResultRefused;
        // Refuses a value that holds a bag or text, and one that was never set.
        if (object->typeCode != ValueTypeZero && object->typeCode != ValueTypeNumber) return HostResultRefused;
        *out = object->number;
        return ResultOk;
    }

private:
    KindOperations ops;
};

// The list and array modules: objects can be made and counted, nothing more.
class HostPlainModule final : public Common::Helper::KindModule {
public:
    HostPlainModule(std::shared_ptr<ObjectStore> store, ObjectKind kind) : ops{std::move(store), kind} {}

    void* DeletingDestructor(uint32_t flags) override { return Common::DestroyObject(this, flags); }
    CoderResult Create(HostHandle* out, Common::Variant::CreateParam*) override { return ops.Create(out); }
    CoderResult AddRefObject(HostHandle object) override { return ops.AddRefObject(object); }
    CoderResult ReleaseObject(HostHandle object) override { return ops.ReleaseObject(object); }
    void OnAddRef(int32_t*) override { ops.OnAddRef(); }
    void OnRelease(int32_t*) override { ops.OnRelease(); }

private:
    KindOperations ops;
};

}  // namespace

// The result is meant to go straight into a HostModuleRef, as MakeHostModule does, which takes the
// reference that keeps it alive.
HostModule* HostModule::Make(const HostModuleOptions& options) { return new HostModule(options); }

// The flag decides whether the memory is freed too or only the destructor runs. The address is
// saved first, because the object is gone by the time it is returned.
void* HostModule::DeletingDestructor(uint32_t flags) {
    void* const address = this;
    if ((flags & Common::DeleteFreesMemory) != 0) {
        delete this;
    } else {
        this->~HostModule();
    }
    return address;
}

HostModule::HostModule(const HostModuleOptions& options) : store(std::make_shared<ObjectStore>()) {
    // A kind switched off in the options gets no module, which is why the loops here and in the
    // destructor test for null.
    if (options.bagModule) bagModule = new HostBagModule(store);
    if (options.valueModule) valueModule = new HostValueModule(store);
    if (options.listModule) listModule = new HostPlainModule(store, ObjectKind::List);
    if (options.arrayModule) arrayModule = new HostPlainModule(store, ObjectKind::Array);
    // The module object's own references, so that a plug-in's Release never destroys them.
    for (Common::ReferenceCounter* kind : {static_cast<Common::ReferenceCounter*>(bagModule),
                                           static_cast<Common::ReferenceCounter*>(valueModule),
                                           static_cast<Common::ReferenceCounter*>(listModule),
                                           static_cast<Common::ReferenceCounter*>(arrayModule)}) {
        if (kind != nullptr) kind->AddRef();
    }
    // Counts and trace start empty for the plug-in, whatever the references taken above have
    // recorded.
    store->ResetCounts();
}

// Gives back the references taken in the constructor; a kind module that the plug-in still holds
// goes on living with the store.
HostModule::~HostModule() {
    for (Common::ReferenceCounter* kind : {static_cast<Common::ReferenceCounter*>(bagModule),
                                           static_cast<Common::ReferenceCounter*>(valueModule),
                                           static_cast<Common::ReferenceCounter*>(listModule),
                                           static_cast<Common::ReferenceCounter*>(arrayModule)}) {
        if (kind != nullptr) kind->Release();
    }
}

bool HostModule::IsLive(HostHandle object) const { return store->Find(object) != nullptr; }

// Tells a live object without references, 0, from a handle that names nothing, -1.
int32_t HostModule::RefCount(HostHandle object) const {
    const HostObject* found = store->Find(object);
    return found != nullptr ? found->refs : -1;
}

bool HostModule::KindOf(HostHandle object, ObjectKind& kind) const {
    const HostObject* found = store->Find(object);
    if (found == nullptr) return false;
    kind = found->kind;
    return true;
}

// The views are copies and stay readable after the bag is gone, but the handles in them hold no
// references.
std::vector<ItemView> HostModule::Items(HostHandle bag) const {
    std::vector<ItemView> views;
    const HostObject* holder = store->Find(bag);
    if (holder == nullptr || holder->kind != ObjectKind::Bag) return views;
    for (const auto& [key, handle] : holder->items) {
        ItemView view;
        view.key = key;
        view.value = handle;
        // Too many releases can destroy a value its bag still lists; the view then carries only
        // key and handle.
        if (const HostObject* value = store->Find(handle)) {
            view.typeCode = value->typeCode;
            view.number = value->number;
            view.text = value->text;
            view.bag = value->bag;
        }
        views.push_back(std::move(view));
    }
    return views;
}

size_t HostModule::LiveObjects() const { return store->Size(); }

const KindCallCounts& HostModule::Calls(ObjectKind kind) const { return store->Counts(kind); }

void HostModule::ResetCalls() { store->ResetCounts(); }

const std::vector<HostCall>& HostModule::CallTrace() const { return store->Trace(); }

// Stores the method as a number under key 2. The caller owns one reference on the bag and gives it
// back with ReleaseHandle. The value's only reference is the bag's, so that release destroys both
// unless the plug-in still holds one.
HostHandle HostModule::MakeOptionBag(int32_t method) {
    HostHandle bag = MakeOptionBagWithoutMethod();
    HostHandle value = store->Create(ObjectKind::Value);
    if (bag == 0 || value == 0) return bag;
    store->PutValue(value, ValueTypeNumber, &method, sizeof method);
    store->PutItem(bag, 2, value);
    return bag;
}

// The single reference taken here belongs to the caller.
HostHandle HostModule::MakeOptionBagWithoutMethod() {
    HostHandle bag = store->Create(ObjectKind::Bag);
    if (bag != 0) store->Hold(bag);
    return bag;
}

// Goes to the store directly, so it does not show up in the call counts.
bool HostModule::ReleaseHandle(HostHandle object) { return store->Drop(object); }

HostModuleRef::HostModuleRef(HostModule* held) : module(held) {
    if (module != nullptr) module->AddRef();
}

// Passes the reference on without touching the count; the emptied source then releases nothing.
HostModuleRef::HostModuleRef(HostModuleRef&& other) noexcept : module(std::exchange(other.module, nullptr)) {}

HostModuleRef& HostModuleRef::operator=(HostModuleRef&& other) noexcept {
    // Without this test, moving an object onto itself would release the module and then keep a
    // pointer to it.
    if (this != &other) {
        if (module != nullptr) module->Release();
        module = std::exchange(other.module, nullptr);
    }
    return *this;
}

HostModuleRef::~HostModuleRef() {
    if (module != nullptr) module->Release();
}

HostModuleRef MakeHostModule(const HostModuleOptions& options) { return HostModuleRef(HostModule::Make(options)); }

// Joins surrogate pairs and writes one to four bytes per character. The units D83D DE00 become
// 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
std::string Utf8FromUtf16(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The pair used two units, so the second is skipped.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner becomes U+FFFD, which keeps the output valid UTF-8.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Two bytes carry 5 + 6 bits: E9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits: 20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace host
