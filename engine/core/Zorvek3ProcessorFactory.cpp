/*
 * Fills the factory's text fields on construction and creates a Zorvek3Processor on request.
 */
#include "engine/core/Zorvek3ProcessorFactory.h"

#include <cstdio>

namespace Processor
{
Zorvek3ProcessorFactory::Zorvek3ProcessorFactory()
{
    // The size bound cuts an overlong string short and still leaves it terminated.
    std::snprintf(mVersion, sizeof(mVersion), "%s", kVersion);
    std::snprintf(mVendor, sizeof(mVendor), "%s", kVendor);
    std::snprintf(mProductName, sizeof(mProductName), "%s", kProductName);
}

Zorvek3ProcessorFactory::~Zorvek3ProcessorFactory() = default;

IProcessor_V9* Zorvek3ProcessorFactory::CreateProcessor() noexcept
{
    return CreateProcessorOrNull<Zorvek3Processor>();
}
} // namespace Processor
