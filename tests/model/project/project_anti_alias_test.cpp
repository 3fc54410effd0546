// The project hands anti-aliasing to the tool framework's pass, with the
// frames of the active layer it names; without a pass nothing happens.

#include <gtest/gtest.h>

#include "model/project/i_frame_modification_processing.h"
#include "model/project/project.h"
#include "project_test_support.h"

namespace
{

class ProjectAntiAliasTest : public ProjectTestBase
{
protected:
    void TearDown() override
    {
        // The installed callback refers to local variables of the test body, which are gone by
        // now, so it is removed before anything else can call it.
        SetFrameModificationServices({});
        ProjectTestBase::TearDown();
    }
};

TEST_F(ProjectAntiAliasTest, ThePassGetsTheWrappedFrameItsBackupsAndTheCornerRectangle)
{
    TProject project;
    ASSERT_TRUE(project.setSize(20, 10, 2));
    ASSERT_TRUE(project.enableAlpha(true, 8));
    project.setActiveFrameIndex(1);
    project.antiAlias(1, 0, 0, 5, 5); // nothing installed: nothing happens

    struct TCall
    {
        TFrame* color = nullptr;
        TFrame* alpha = nullptr;
        const TFrame* backupColor = nullptr;
        const TFrame* backupAlpha = nullptr;
        const TBooleanMap* modifications = nullptr;
        // Starts as a non-null marker that is never dereferenced, so the null expected below can
        // only come from the argument the project passed.
        const TBooleanMap* selection = reinterpret_cast<const TBooleanMap*>(1);
        TRectangle area;
    };
    std::vector<TCall> calls;
    TFrameModificationServices services;
    services.antiAliasModifiedPixels = [&](TFrame* color, TFrame* alpha, const TFrame* backupColor,
                                           const TFrame* backupAlpha, const TBooleanMap* modifications,
                                           const TBooleanMap* selection, const TRectangle& area) {
        calls.push_back({color, alpha, backupColor, backupAlpha, modifications, selection, area});
    };
    SetFrameModificationServices(services);

    project.antiAlias(3, 2, 4, 7, 8); // frame 3 of 2 wraps to frame 1
    // Stops before front() would read an empty vector. A count of one also shows that the call
    // made before the installation was not kept and delivered later.
    ASSERT_EQ(calls.size(), 1u);
    const TCall& call = calls.front();
    TFramePlanes& planes = *project.layerStack()->activeLayer()->framePlanes();
    EXPECT_EQ(call.color, planes.getFrame(fctIndexedColor, 1));
    EXPECT_EQ(call.alpha, planes.getFrame(fctAlpha, 1));
    EXPECT_EQ(call.backupColor, project.getPlaneBackupFrame(fctIndexedColor));
    EXPECT_EQ(call.backupAlpha, project.getPlaneBackupFrame(fctAlpha));
    EXPECT_EQ(call.modifications, project.modificationMap());
    EXPECT_EQ(call.selection, nullptr) << "no selection is active";
    // Both corners belong to the rectangle: x from 2 to 7 gives a width of 6, y from 4 to 8 a
    // height of 5.
    EXPECT_EQ(call.area, TRectangle::fromValues(2, 4, 6, 5));
}

} // namespace
