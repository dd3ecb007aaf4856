/*
 * Turns a topic into the widget that demonstrates it, with one class for each case. The result is
 * a new object at each call, and its script starts from the show event in the base class, so
 * creating it plays nothing yet.
 */
#include "tutorial_ui/StepActions.h"
#include "tutorial_ui/StepCreateShelf.h"
#include "tutorial_ui/StepCustomize.h"
#include "tutorial_ui/StepDragBehavior.h"
#include "tutorial_ui/StepDropFiles.h"
#include "tutorial_ui/StepFavorites.h"
#include "tutorial_ui/StepFinderSend.h"
#include "tutorial_ui/StepFlyingHotkey.h"
#include "tutorial_ui/StepOverview.h"
#include "tutorial_ui/StepPaste.h"
#include "tutorial_ui/StepPresets.h"
#include "tutorial_ui/StepScreenshot.h"
#include "tutorial_ui/StepSelection.h"
#include "tutorial_ui/StepTuck.h"
#include "tutorial_ui/TutorialTopicPage.h"

// The new widget belongs to `parent`; with a null parent the caller has to delete it. A new topic
// needs its header above and a case here.
Demonstration* makeDemonstration(TutorialTopic topic, QWidget* parent) {
    switch (topic.value()) {
    case TutorialTopic::overview:
        return new StepOverview(parent);
    case TutorialTopic::createShelf:
        return new StepCreateShelf(parent);
    case TutorialTopic::dropFiles:
        return new StepDropFiles(parent);
    case TutorialTopic::paste:
        return new StepPaste(parent);
    case TutorialTopic::selection:
        return new StepSelection(parent);
    case TutorialTopic::dragBehavior:
        return new StepDragBehavior(parent);
    case TutorialTopic::presets:
        return new StepPresets(parent);
    case TutorialTopic::favorites:
        return new StepFavorites(parent);
    case TutorialTopic::screenshot:
        return new StepScreenshot(parent);
    case TutorialTopic::tuck:
        return new StepTuck(parent);
    case TutorialTopic::hotkey:
        return new StepFlyingHotkey(parent);
    case TutorialTopic::finder:
        return new StepFinderSend(parent);
    case TutorialTopic::actions:
        return new StepActions(parent);
    case TutorialTopic::customize:
        return new StepCustomize(parent);
    }
    // Reached for a topic value that matches no case, so a caller has to be ready for null.
    return nullptr;
}
