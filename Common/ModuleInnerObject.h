// A reference-counted object that is initialized once, through a virtual hook, after it has
// been made, and uninitialized before it goes. Only the plug-in makes and reaches these
// objects, so they keep an ordinary virtual destructor, through which a Release to 0 destroys
// the whole object.
#pragma once

#include <cstdint>

#include "Common/ReferenceCounter.h"

namespace Common {

class ModuleInnerObject : public ReferenceCounter {
public:
    ModuleInnerObject() = default;
    virtual ~ModuleInnerObject();
    void* DeletingDestructor(uint32_t flags) override { return DestroyObject(this, flags); }

    // Nonzero means the object is ready.
    virtual uint32_t OnInitialize();
    virtual void OnUninitialize();
    // Always 1 here; kept for derived classes, nothing asks it.
    virtual uint32_t QueryReady();

    // Runs OnInitialize once; an object that is already initialized is left alone.
    void Initialize();
    // Runs OnUninitialize if the object is initialized.
    void Uninitialize();

    uint32_t infoFilled = 0;   // the coder information bag has been filled
    uint32_t initWord = 0;     // cleared by Initialize; nothing else uses it
    uint32_t initialized = 0;  // result of OnInitialize
};

}  // namespace Common
