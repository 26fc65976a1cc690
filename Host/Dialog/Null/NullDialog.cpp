// Without a display no dialog shows: each answers "not shown" at once.
#include "Host/Dialog/DialogBackend.h"

namespace Host {
namespace {
class NullDialog final : public IDialogBackend {
public:
    int RunModal(DialogForm&, const DialogHandler&) override { return kDialogNotShown; }
    int Open(const DialogForm&, DialogClosed) override { return 0; }
    void Close(int) override {}
    bool IsOpen(int) override { return false; }
    void Pump() override {}
    int MaxHeight() override { return 0; }
};
} // namespace

IDialogBackend* DialogBackend_Null()
{
    static NullDialog backend;
    return &backend;
}
}
