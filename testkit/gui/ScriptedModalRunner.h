#pragma once

// A dialog runner for tests: it shows nothing, records every message box, menu, dialog and file chooser it is
// asked for, and lets the test answer them later, as a user would. It is the process's runner for its
// lifetime.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"

#include <functional>
#include <string>
#include <vector>

namespace testkit::gui
{
class ScriptedModalRunner : public JuceVelmoraLib::DeclarativeUI::IModalRunner
{
public:
    using FileChooserRequest = JuceVelmoraLib::DeclarativeUI::FileChooserRequest;

    struct MessageBoxRequest
    {
        std::string mTitle;
        std::string mMessage;
        std::vector<std::string> mButtons;
        std::function<void(int)> mOnResult;
        bool mAnswered = false;
    };
    struct MenuRequest
    {
        juce::PopupMenu mMenu;
        juce::Component* mTarget = nullptr;
        std::function<void(int)> mOnResult;
        bool mAnswered = false;
    };
    struct DialogRequest
    {
        juce::Component::SafePointer<juce::Component> mDialog;
        std::function<void(int)> mOnResult;
        bool mAnswered = false;
    };
    struct FileRequest
    {
        FileChooserRequest mRequest;
        std::function<void(const std::vector<juce::File>&)> mOnResult;
        bool mAnswered = false;
    };
    // One item of a menu; items of sub menus follow their parent with a greater depth.
    struct MenuItem
    {
        int mId = 0;
        std::string mText;
        bool mEnabled = true;
        bool mTicked = false;
        bool mHasImage = false;
        int mDepth = 0;
    };

    ScriptedModalRunner() : mScope(Services(this)) {}

    void ShowMessageBox(const juce::MessageBoxOptions& options, std::function<void(int)> onResult) override
    {
        MessageBoxRequest request;
        request.mTitle = options.getTitle().toStdString();
        request.mMessage = options.getMessage().toStdString();
        for (int i = 0; i < options.getNumButtons(); ++i)
            request.mButtons.push_back(options.getButtonText(i).toStdString());
        request.mOnResult = std::move(onResult);
        mMessageBoxes.push_back(std::move(request));
    }

    void ShowMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                  std::function<void(int)> onResult) override
    {
        mMenus.push_back({std::move(menu), options.getTargetComponent(), std::move(onResult), false});
    }

    void ShowDialog(juce::Component& dialog, std::function<void(int)> onResult) override
    {
        mDialogs.push_back({juce::Component::SafePointer<juce::Component>(&dialog), std::move(onResult), false});
    }

    void ChooseFiles(const FileChooserRequest& request,
                     std::function<void(const std::vector<juce::File>&)> onResult) override
    {
        mFileRequests.push_back({request, std::move(onResult), false});
    }

    // Each answers the latest request of its kind not answered yet; false when none waits.
    bool AnswerMessageBox(int result) { return Answer(mMessageBoxes, result); }
    bool AnswerMenu(int id) { return Answer(mMenus, id); }
    bool AnswerDialog(int result) { return Answer(mDialogs, result); }
    bool AnswerFiles(const std::vector<juce::File>& files) { return Answer(mFileRequests, files); }

    // The items of a menu in the order shown, sub menus flattened after their parent item.
    static std::vector<MenuItem> ItemsOf(const juce::PopupMenu& menu, int depth = 0)
    {
        std::vector<MenuItem> items;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const juce::PopupMenu::Item& item = it.getItem();
            if (item.isSeparator || item.isSectionHeader)
                continue;
            items.push_back(
                {item.itemID, item.text.toStdString(), item.isEnabled, item.isTicked, item.image != nullptr, depth});
            if (item.subMenu != nullptr)
                for (MenuItem& sub : ItemsOf(*item.subMenu, depth + 1))
                    items.push_back(std::move(sub));
        }
        return items;
    }

    std::vector<MessageBoxRequest> mMessageBoxes;
    std::vector<MenuRequest> mMenus;
    std::vector<DialogRequest> mDialogs;
    std::vector<FileRequest> mFileRequests;

private:
    static JuceVelmoraLib::DeclarativeUI::GuiServices Services(IModalRunner* runner)
    {
        JuceVelmoraLib::DeclarativeUI::GuiServices services;
        services.mModalRunner = runner;
        return services;
    }

    template <class Requests, class Result>
    static bool Answer(Requests& requests, const Result& result)
    {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
        {
            if (it->mAnswered)
                continue;
            it->mAnswered = true;
            // A copy: the callback may ask for the next dialog, which grows the list.
            auto callback = it->mOnResult;
            if (callback)
                callback(result);
            return true;
        }
        return false;
    }

    JuceVelmoraLib::DeclarativeUI::ScopedGuiServices mScope;
};
} // namespace testkit::gui
