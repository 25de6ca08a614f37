// The host objects of the Microsoft-ABI test host, written as a host built with MSVC writes
// them: ordinary classes with a virtual destructor first, then the operations in position
// order. Nothing here shares a line with the plug-in's headers; the only contract is the
// binary one (table entries, refCount after the table pointer, the four module pointers).
//
// Bags and values live in a small store and are named by handles that are never reused. Every
// call at a position the plug-in is not meant to use is recorded as a fault.
#pragma once

#include "Runtime.h"

namespace msvc_host {

using HostHandle = uint32_t;
using CoderResult = uint32_t;

inline constexpr CoderResult ResultOk = 0x00000001;
inline constexpr CoderResult ResultNotImplemented = 0x00000100;
inline constexpr CoderResult ResultRefused = 0x00000600;

enum Kind : uint32_t { KindBag, KindValue, KindList, KindArray, KindCount };

// What the host saw, for the checks.
struct Observed {
    int32_t moduleAddRefs = 0;         // OnAddRef on the host module object
    int32_t moduleReleases = 0;        // OnRelease on the host module object
    int32_t lastModuleAddRefCount = 0;  // the copy of the count OnAddRef was given
    int32_t moduleDestructions = 0;    // ~HostModule ran
    int32_t moduleFrees = 0;           // HostModule's operator delete freed that object
    int32_t kindDestructions = 0;      // kind modules destroyed
    int32_t reservedCalls = 0;         // calls at a position the plug-in must not use
    int32_t lastReservedPosition = 0;
    int32_t refusedCalls = 0;          // bad handles, kinds or arguments
};
extern Observed observed;

void ReservedCall(int32_t position);

// The counted base as the host declares it: a virtual destructor (one table entry under the
// Microsoft ABI, the scalar deleting destructor), then the two notifications.
class RefCounted {
public:
    virtual ~RefCounted() {}
    virtual void OnAddRef(int32_t* /*count*/) {}
    virtual void OnRelease(int32_t* /*count*/) {}

    int32_t AddRef() {
        int32_t copy = ++refCount;
        OnAddRef(&copy);
        return copy;
    }
    int32_t Release() {
        int32_t copy = --refCount;
        OnRelease(&copy);
        if (copy == 0) {
            delete this;
            return 0;
        }
        return copy;
    }

    int32_t refCount = 0;
};

class KindModule : public RefCounted {
public:
    explicit KindModule(Kind kind) : kind(kind) {}
    ~KindModule() override { ++observed.kindDestructions; }
    virtual CoderResult Create(HostHandle* out, void* param);                 // 4
    virtual CoderResult AddRefObject(HostHandle object);                      // 5
    virtual CoderResult ReleaseObject(HostHandle object);                     // 6
    virtual CoderResult Reserved7(HostHandle, uint32_t) { ReservedCall(7); return ResultNotImplemented; }
    virtual CoderResult Reserved8() { ReservedCall(8); return ResultNotImplemented; }
    virtual CoderResult Reserved9() { ReservedCall(9); return ResultNotImplemented; }
    virtual CoderResult Reserved10() { ReservedCall(10); return ResultNotImplemented; }
    virtual CoderResult Reserved11() { ReservedCall(11); return ResultNotImplemented; }

    const Kind kind;
};

class BagModule : public KindModule {
public:
    BagModule() : KindModule(KindBag) {}
    virtual CoderResult GetItem(HostHandle bag, uint32_t key, HostHandle* value);  // 12
    virtual CoderResult SetItem(HostHandle bag, uint32_t key, HostHandle value);   // 13
    virtual CoderResult Reserved14() { ReservedCall(14); return ResultNotImplemented; }
    virtual CoderResult Reserved15() { ReservedCall(15); return ResultNotImplemented; }
    virtual CoderResult QuerySupport(uint32_t) { ReservedCall(16); return 0; }       // 16
};

class ValueModule : public KindModule {
public:
    ValueModule() : KindModule(KindValue) {}
    virtual CoderResult Reserved12() { ReservedCall(12); return ResultNotImplemented; }
    virtual CoderResult SetValue(HostHandle value, uint32_t typeCode, const void* cell, uint32_t size);  // 13
    virtual CoderResult Reserved14() { ReservedCall(14); return ResultNotImplemented; }
    virtual CoderResult Reserved15() { ReservedCall(15); return ResultNotImplemented; }
    virtual CoderResult Reserved16() { ReservedCall(16); return ResultNotImplemented; }
    virtual CoderResult GetInteger(HostHandle value, int32_t* out);                   // 17
};

// The host module object: counted, then the bag, value, list and array modules. It holds one
// reference on each module while it lives.
class HostModule : public RefCounted {
public:
    HostModule();
    ~HostModule() override;
    void OnAddRef(int32_t* count) override;
    void OnRelease(int32_t* count) override;
    // The scalar deleting destructor frees through this (flags bit 0): the host counts it.
    static void operator delete(void* block, size_t size);

    BagModule* bagModule;
    ValueModule* valueModule;
    KindModule* listModule;
    KindModule* arrayModule;
};

// ---- the store of bags and values ----
inline constexpr uint32_t MaxObjects = 256;
inline constexpr uint32_t MaxItems = 16;
inline constexpr uint32_t MaxText = 64;

struct StoredObject {
    bool live;
    Kind kind;
    int32_t refs;
    // bag
    uint32_t itemCount;
    uint32_t itemKeys[MaxItems];
    HostHandle itemValues[MaxItems];
    // value
    uint32_t typeCode;
    int32_t number;
    HostHandle bag;
    char16_t text[MaxText];
};

// The object a live handle names, or null (stale, unknown, or of another kind when kind is
// not KindCount).
StoredObject* Find(HostHandle handle, Kind kind = KindCount);
// A new object with no reference (0 when the store is full).
HostHandle NewObject(Kind kind);
void Hold(HostHandle handle);
void Drop(HostHandle handle);
uint32_t LiveObjects();

// A bag holding a number under key (type code 5), with one reference owned by the caller.
HostHandle MakeOptionBag(uint32_t key, int32_t number);

}  // namespace msvc_host
