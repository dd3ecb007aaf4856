#include "tutorial/StepCreateShelf.h"
#include "tutorial/StepDragBehavior.h"
#include "tutorial/StepDropFiles.h"
#include "tutorial/StepOverview.h"
#include "tutorial/StepPaste.h"
#include "tutorial/StepSelection.h"
#include "tutorial/TutorialTopicPage.h"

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
    default:
        return nullptr;
    }
}
