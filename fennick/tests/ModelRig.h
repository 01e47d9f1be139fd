/*
 * Builds a Fennick_Parameters whose back-end comes from a factory lambda, and keeps a raw pointer
 * to that back-end so a test can script and inspect it while the model owns it.
 */
#pragma once
// A data model over a scripted back-end, initialised without a host controller.
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/tests/ScriptedBackend.h"

#include <memory>

struct ModelRig
{
    explicit ModelRig(std::vector<ScriptedParameter> parameters = {{"Cutoff", 0.25f}, {"Resonance", 0.5f}},
                      std::string vendor = "Velmora", int32_t uniqueId = 0)
    {
        model = std::make_unique<Fennick_Parameters>([&](Fennick_Parameters* m) {
            auto made = std::make_unique<ScriptedBackend>(m, vendor, uniqueId);
            made->parameters = parameters;
            backend = made.get();
            return made;
        });
        // If the model ends up without a host, the pointer saved in the factory must not be used.
        if (!model->FakeHost())
            backend = nullptr;
        model->Initialize(nullptr);
    }

    double Value(const char* id) const
    {
        // Starts outside the 0 to 1 normalized range, so a lookup that writes nothing shows as -1.
        double value = -1.0;
        model->GetParameterNormalizedValue(id, &value);
        return value;
    }

    std::unique_ptr<Fennick_Parameters> model;
    ScriptedBackend* backend = nullptr;
};
