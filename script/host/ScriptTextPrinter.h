#pragma once
// The game script host's text printer, as far as the host and the read
// marks need it: message-read marks go to the host's script VM (the kind
// byte selects the name table's last entry), and the choices on screen are
// handed to the backlog before a module goes away. Drawing joins it with
// the text printer base.
#include <cstdint>

namespace pmk {

class ScriptVm;

class ScriptTextPrinter {
public:
    explicit ScriptTextPrinter(ScriptVm& vm) : vm_(vm) {}
    virtual ~ScriptTextPrinter() = default;
    ScriptTextPrinter(const ScriptTextPrinter&) = delete;
    ScriptTextPrinter& operator=(const ScriptTextPrinter&) = delete;

    virtual bool IsMessageRead(uint8_t kind, uint32_t number) const;
    virtual int MarkMessageRead(uint8_t kind, uint32_t number);
    // Nothing to hand over until the printer keeps choices.
    virtual void SaveChoicesToBacklog() {}

private:
    ScriptVm& vm_;
};

extern ScriptTextPrinter* gScriptTextPrinter;

}  // namespace pmk
