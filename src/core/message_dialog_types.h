#pragma once

#include <cstdint>
#include <initializer_list>

// The message-box kinds, buttons and answers that non-visual code uses to
// ask the user something; the window layer maps them to its own dialogs.

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : uint8_t {
    mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore,
    mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};

// A set of buttons, one bit per TMsgDlgBtn.
class TMsgDlgButtons
{
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn button : buttons)
            FBits = static_cast<uint16_t>(FBits | bit(button));
    }
    constexpr bool contains(TMsgDlgBtn button) const { return (FBits & bit(button)) != 0; }
    constexpr bool isEmpty() const { return FBits == 0; }
    constexpr uint16_t bits() const { return FBits; }
    friend constexpr bool operator==(const TMsgDlgButtons&, const TMsgDlgButtons&) = default;

private:
    static constexpr uint16_t bit(TMsgDlgBtn button) { return static_cast<uint16_t>(1u << button); }
    uint16_t FBits = 0;
};

// The answer of a message box: the code of the pressed button.
enum TModalResult : int32_t {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11
};
