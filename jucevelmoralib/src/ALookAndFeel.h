#pragma once

// The look and feel every component uses unless it is given its own. Its "colour" entries go into the named
// colour table, from which the customisable colours are pushed to the toolkit's colour ids.

#include "basictools/CSingleton.h"
#include "jucevelmoralib/src/BaseLookAndFeel.h"

namespace JuceVelmoraLib
{
class ALookAndFeel : public BaseLookAndFeel, public CSingleton<ALookAndFeel>
{
public:
    // Destroys the colour table and the font cache too; both come back with their defaults on next use.
    ~ALookAndFeel() override;

    // Reads the element (none: nothing) with "colour" entries stored in the colour table (a name outside its
    // palette throws CException), then sets every customisable colour's toolkit ids from the table.
    bool InitFromXMLWithDefaults(const rapidxml::xml_node<char>* element, const BasicShared& context) override;

private:
    friend class CSingleton<ALookAndFeel>;
    ALookAndFeel();
};
} // namespace JuceVelmoraLib
