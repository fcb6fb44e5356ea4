/*
 * Exercises NavigationHistory as a browser-style back and forward stack, where moving to a new
 * place drops the forward branch.
 */
#include <gtest/gtest.h>

#include "core/paths/navigation_history.h"

namespace corvane {

TEST(NavigationHistoryTest, BackForwardAndBranching)
{
    NavigationHistory h("/A");
    EXPECT_FALSE(h.canGoBack());
    EXPECT_FALSE(h.canGoForward());
    EXPECT_EQ(h, NavigationHistory("/A"));

    h.navigate("/B");
    h.navigate("/C");
    EXPECT_EQ(h.backList(), (std::vector<Path>{"/A", "/B"}));
    h.goBack();
    h.goBack();
    EXPECT_EQ(h.current(), "/A");
    // Both lists keep the nearest step at the end: /B is the next forward stop even though it is
    // listed after /C.
    EXPECT_EQ(h.forwardList(), (std::vector<Path>{"/C", "/B"}));
    h.goForward();
    EXPECT_EQ(h.current(), "/B");
    EXPECT_EQ(h.backList(), (std::vector<Path>{"/A"}));
    EXPECT_EQ(h.forwardList(), (std::vector<Path>{"/C"}));

    // Navigating to the current location keeps the forward branch.
    const NavigationHistory before = h;
    h.navigate("/B");
    EXPECT_EQ(h, before);

    // A new place pushes /B onto the back list and clears the forward list.
    h.navigate("/D");
    EXPECT_EQ(h.backList(), (std::vector<Path>{"/A", "/B"}));
    EXPECT_TRUE(h.forwardList().empty());
}

TEST(NavigationHistoryTest, RevisitsAreRecordedAndEmptyMovesAreNoOps)
{
    NavigationHistory h("/A");
    // At either end of the history, moving back or forward leaves the state unchanged.
    h.goBack();
    h.goForward();
    EXPECT_EQ(h, NavigationHistory("/A"));
    h.navigate("/B");
    // Returning to /A adds a new entry instead of rewinding to the old one.
    h.navigate("/A");
    EXPECT_EQ(h.backList(), (std::vector<Path>{"/A", "/B"}));
    EXPECT_EQ(h.current(), "/A");
}

}  // namespace corvane
