#pragma once

#include <memory>

class TQtUiServices;

// The program's global services, started in their fixed order when created and
// stopped in reverse order when destroyed. The editor holds one for its whole
// run; services of later subsystems join the sequence as they are built.
class TApplicationServices
{
public:
    TApplicationServices();
    ~TApplicationServices();

    TApplicationServices(const TApplicationServices&) = delete;
    TApplicationServices& operator=(const TApplicationServices&) = delete;

private:
    std::unique_ptr<TQtUiServices> FUiServices;
};
