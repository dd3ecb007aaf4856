/*
 * Maps a tutorial topic to the widget that demonstrates it, as a new object on each call. The
 * choice is one switch over the topic's value, so a topic gains a demonstration by an include and
 * a case here.
 */
#include "tutorial/StepActions.h"
#include "tutorial/StepCreateShelf.h"
#include "tutorial/StepCustomize.h"
#include "tutorial/StepDragBehavior.h"
#include "tutorial/StepDropFiles.h"
#include "tutorial/StepFavorites.h"
#include "tutorial/StepFinderSend.h"
#include "tutorial/StepFlyingHotkey.h"
#include "tutorial/StepOverview.h"
#include "tutorial/StepPaste.h"
#include "tutorial/StepPresets.h"
#include "tutorial/StepScreenshot.h"
#include "tutorial/StepSelection.h"
#include "tutorial/StepTuck.h"
#include "tutorial/TutorialTopicPage.h"

// Nothing is cached or shared between calls: asking twice for the same topic gives two independent
// demonstrations. The parent goes on to the constructor of the chosen class unchanged.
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
    // Reached for a topic without a case above. Callers must be ready for null, which the topic
    // page treats as a topic with text alone.
    return nullptr;
}
