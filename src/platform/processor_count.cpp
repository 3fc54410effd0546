#include "platform/processor_count.h"

#include <QThread>

#include <algorithm>

int32_t UsableProcessorCount()
{
    // Qt counts the processors of the affinity mask on Linux.
    return std::max(QThread::idealThreadCount(), 1);
}
