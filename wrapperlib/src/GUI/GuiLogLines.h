#pragma once
// The lines the GUI side writes to the log, kept beside the controller so their texts stay in one place.
#include <exception>

namespace WrapperLib
{
// Written by the GUI builder's parameter information listing, before the parameters.
void LogParameterInfosHeader();
// Written when loading a slot GUI's colour throws; the GUI goes on.
void LogSlotColourLoadError(const std::exception& error);
} // namespace WrapperLib
