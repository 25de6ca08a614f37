#include "Base/MemoryContainer.h"

namespace Base {

MemoryContainer::~MemoryContainer() {
    // Modes 1 and 2 both mean the buffer was allocated as an array for this container.
    if ((mode == 1 || mode == 2) && data != nullptr) delete[] data;
    data = nullptr;
    size = 0;
}

}  // namespace Base
