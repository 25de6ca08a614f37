#include "Common/ModuleInnerObject.h"

namespace Common {

// Derived parts are gone by now, so a flag still set runs only this class's hook.
ModuleInnerObject::~ModuleInnerObject() { Uninitialize(); }

uint32_t ModuleInnerObject::OnInitialize() { return 1; }

void ModuleInnerObject::OnUninitialize() {}

uint32_t ModuleInnerObject::QueryReady() { return 1; }

void ModuleInnerObject::Initialize() {
    if (initialized != 0) return;
    initWord = 0;
    initialized = OnInitialize();
}

void ModuleInnerObject::Uninitialize() {
    if (initialized == 0) return;
    initialized = 0;
    OnUninitialize();
}

}  // namespace Common
