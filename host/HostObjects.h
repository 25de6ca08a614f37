// The host's property objects and the host module object through which the plug-in reaches
// them. Objects live in a store shared by the kind modules and are named by 32-bit handles
// that are never reused, so a stale handle is recognised and refused instead of reaching freed
// memory. Every object counts its own host references; bag items and bag values hold one
// reference on what they refer to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/CoderTypes.h"
#include "Common/Helper/HostModule.h"

namespace host {

// Result of a host operation refused for a bad handle, a wrong kind or a bad argument.
inline constexpr CoderResult HostResultRefused = ResultInvalidArgument;

enum class ObjectKind : uint8_t { Bag, Value, List, Array };

// Which kind modules a host module offers; tests switch some off to see the plug-in cope.
struct HostModuleOptions {
    bool bagModule = true;
    bool valueModule = true;
    bool listModule = true;
    bool arrayModule = true;
};

// Calls received by one kind module, counted for tests of the plug-in's call sequences.
// moduleAddRef / moduleRelease count the reference operations on the kind module itself.
struct KindCallCounts {
    uint32_t create = 0;
    uint32_t addRefObject = 0;
    uint32_t releaseObject = 0;
    uint32_t getItem = 0;
    uint32_t setItem = 0;
    uint32_t setValue = 0;
    uint32_t getInteger = 0;
    uint32_t moduleAddRef = 0;
    uint32_t moduleRelease = 0;
};

// The operations a kind module receives, for the ordered call trace.
enum class HostOperation : uint8_t {
    Create,
    AddRefObject,
    ReleaseObject,
    GetItem,
    SetItem,
    SetValue,
    GetInteger,
    ModuleAddRef,   // AddRef on the kind module itself
    ModuleRelease,  // Release on the kind module itself
};

// One call in the trace: which kind module, which operation, and the object handle it named
// (0 for Create and the module's own counting).
struct HostCall {
    ObjectKind kind = ObjectKind::Bag;
    HostOperation operation = HostOperation::Create;
    HostHandle object = 0;
    bool operator==(const HostCall&) const = default;
};

// One item of a bag as read back: its key, the value object and what the value holds.
// typeCode is 0 when the value was never set.
struct ItemView {
    uint32_t key = 0;
    HostHandle value = 0;
    uint32_t typeCode = 0;
    int32_t number = 0;       // type codes 3 and 5
    std::u16string text;      // type code 13
    HostHandle bag = 0;       // type code 8
};

class ObjectStore;

// The host module object handed to Coder_StartUp. It is reference-counted like every module
// object: Make returns it with a count of 0, and the Release that brings the count back to 0
// destroys it (through DeletingDestructor, as the shared layout asks). It holds one reference
// on each of its kind modules for as long as it lives.
class HostModule final : public Common::Helper::HostModuleObject {
public:
    static HostModule* Make(const HostModuleOptions& options = {});

    void* DeletingDestructor(uint32_t flags) override;

    // --- Read-back for tests and tools -------------------------------------------------
    bool IsLive(HostHandle object) const;
    // The host reference count of a live object, -1 for a stale or unknown handle.
    int32_t RefCount(HostHandle object) const;
    // The kind of a live object; false for a stale or unknown handle.
    bool KindOf(HostHandle object, ObjectKind& kind) const;
    // The items of a bag in insertion order; empty for anything that is not a live bag.
    std::vector<ItemView> Items(HostHandle bag) const;
    // Number of live objects in the store.
    size_t LiveObjects() const;

    // Calls the plug-in made on a kind module, and a reset between phases of a test (it
    // clears the counts and the trace).
    const KindCallCounts& Calls(ObjectKind kind) const;
    void ResetCalls();
    // The calls on all kind modules in the order they came, the first kMaxTracedCalls after
    // the last reset, so that a test can check an order ("ReleaseObject, then Release").
    static constexpr size_t kMaxTracedCalls = 4096;
    const std::vector<HostCall>& CallTrace() const;

    // --- Host-side object making (not counted as calls) --------------------------------
    // A run's option bag: item 2 holds the method as a number (type code 5). The bag holds
    // one reference owned by the caller; give it back with ReleaseHandle.
    HostHandle MakeOptionBag(int32_t method);
    // An option bag without item 2, also with one reference owned by the caller.
    HostHandle MakeOptionBagWithoutMethod();
    // Drops one reference the host itself holds; false for a stale handle or a count of 0.
    bool ReleaseHandle(HostHandle object);

    // The kind modules themselves, for direct calls in tests (null when switched off).
    Common::Helper::BagModule* Bags() const { return bagModule; }
    Common::Helper::ValueModule* Values() const { return valueModule; }

private:
    explicit HostModule(const HostModuleOptions& options);
    ~HostModule();

    std::shared_ptr<ObjectStore> store;
};

// Holds one reference on a host module object and gives it back when it goes.
class HostModuleRef {
public:
    HostModuleRef() = default;
    explicit HostModuleRef(HostModule* module);
    HostModuleRef(HostModuleRef&& other) noexcept;
    HostModuleRef& operator=(HostModuleRef&& other) noexcept;
    HostModuleRef(const HostModuleRef&) = delete;
    HostModuleRef& operator=(const HostModuleRef&) = delete;
    ~HostModuleRef();

    HostModule* get() const { return module; }
    HostModule* operator->() const { return module; }
    HostModule& operator*() const { return *module; }
    explicit operator bool() const { return module != nullptr; }

private:
    HostModule* module = nullptr;
};

// A host module with a reference held by the returned holder.
HostModuleRef MakeHostModule(const HostModuleOptions& options = {});

// UTF-16 text of a value as UTF-8, for printing (unpaired surrogates become U+FFFD).
std::string Utf8FromUtf16(const std::u16string& text);

}  // namespace host
