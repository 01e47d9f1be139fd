// The basic UI builder.

#include "jucevelmoralib/src/BasicUI/BasicUIBuilder.h"

#include "jucevelmoralib/src/BasicUI/BasicModel.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <unordered_set>
#include <vector>

namespace JuceVelmoraLib
{
// Binds a GUI builder to the basic table and controls the order in which its parts are torn down.
// The derived destructor first notes which children of the root the builder made, while the
// builder's context still exists; then the builder base ends, this destructor deletes the noted
// children, and the shared managers are released last. Changing the order of the bases would break
// this.
BasicBuiltGui::~BasicBuiltGui()
{
    if (mBuiltRoot == nullptr)
        return;
    // Only pointers still held by the root's records are deleted; none is read before that.
    for (DeclarativeUI::SmartComponent* child : mBuiltChildren)
        for (const auto& record : mBuiltRoot->GetNamedChildren())
            if (record.mChild.get() == child)
            {
                mBuiltRoot->DeleteNamedChild(child);
                // The deletion may change the list being walked, so the loop must not go on after
                // it.
                break;
            }
}

BasicUIBuilder::BasicUIBuilder(DeclarativeUI::SmartComponent* root)
    : BasicServicesUse(), BasicBuiltGui(),
      UIBuilder(BasicServicesUse::GetPresetManager(), BasicServicesUse::GetMidiAssignmentManager(), root, 0)
{
    mBuiltRoot = root;
}

BasicUIBuilder::~BasicUIBuilder()
{
    if (mBuiltRoot == nullptr)
        return;
    // The root's children that this builder made, with everything under them.
    std::unordered_set<DeclarativeUI::SmartComponent*> built;
    // The root may be listed among the components but belongs to the caller, so it is left out.
    for (const auto& entry : GetContext().mComponents)
        if (entry.second != mBuiltRoot)
            built.insert(entry.second);
    // Only direct children of the root are noted, as nested components go with their parent; a
    // component no longer under the root is not picked up.
    for (const auto& record : mBuiltRoot->GetNamedChildren())
        if (built.count(record.mChild.get()) != 0)
            mBuiltChildren.push_back(record.mChild.get());
}

std::unique_ptr<IParameterController> BasicUIBuilder::CreateParamController(std::int32_t paramId,
                                                                            DeclarativeUI::SmartComponent*,
                                                                            DeclarativeUI::IViewControlled* view)
{
    return std::make_unique<BasicParameterController>(static_cast<std::uint32_t>(paramId), view);
}

void BasicUIBuilder::RebindParamController(IParameterController& controller, std::int32_t paramId,
                                           DeclarativeUI::IViewControlled*)
{
    // The cast gives null for a controller of another kind, which then keeps its binding.
    if (auto* basic = dynamic_cast<BasicParameterController*>(&controller))
        basic->Rebind(static_cast<std::uint32_t>(paramId));
}

std::uint32_t BasicUIBuilder::GetParamId(const std::string&, const std::string& name, bool&)
{
    return static_cast<std::uint32_t>(BasicParametersDescriptors::GetInstance()->GetParamIdFromName(name));
}

void BasicUIBuilder::DumpParameters()
{
    BasicParametersDescriptors::GetInstance()->LogParameters();
}
} // namespace JuceVelmoraLib
