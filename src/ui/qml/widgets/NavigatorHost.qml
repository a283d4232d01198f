// The root navigator: a page stack driven through NavigatorKey. Every page slides in
// from the right (ease-in-out) over the page beneath, which stays still.
// Use: one instance at the root (MainApp does this), with
//   routes: ({ "/home": "qrc:/qt/qml/Velnor/App/AppNavigation.qml", ... })
// and an `initialItem`. Pages never hold on to it: they call NavigatorKey.
import QtQuick
import QtQuick.Controls.Basic
import Velnor.Widgets

StackView {
    id: stack
    property var routes: ({})

    function _resolve(target, named) {
        if (!named)
            return target;
        const url = routes[target];
        if (url === undefined)
            console.error("NavigatorHost: no route named", target);
        return url;
    }

    // The route name (or page URL) of each stack entry, bottom first.
    property var _entries: []

    function _perform(operation, target, named, properties) {
        const entries = _entries.slice();
        switch (operation) {
        case NavigatorKey.Push:
            stack.push(_resolve(target, named), properties);
            entries.push(target);
            break;
        case NavigatorKey.Replace:
            stack.replace(stack.currentItem, _resolve(target, named), properties);
            entries[Math.max(0, entries.length - 1)] = target;
            break;
        case NavigatorKey.ResetTo:
            // A null target replaces the whole stack: nothing is left to go back to.
            stack.replace(null, _resolve(target, named), properties);
            entries.length = 0;
            entries.push(target);
            break;
        case NavigatorKey.Pop:
            if (stack.depth > 1) {
                stack.pop();
                entries.pop();
            }
            break;
        }
        _entries = entries;
        NavigatorKey.reportCurrentRoute(entries.length > 0 ? entries[entries.length - 1] : "");
    }

    Connections {
        target: NavigatorKey
        function onNavigationRequested(operation, target, named, properties) {
            stack._perform(operation, target, named, properties);
        }
    }

    Component.onCompleted: {
        NavigatorKey.attach(stack);
        _entries = [typeof initialItem === "string" ? initialItem : ""];
        NavigatorKey.reportCurrentRoute(_entries[0]);
    }
    Component.onDestruction: NavigatorKey.detach(stack)

    pushEnter: Transition {
        XAnimator { from: stack.width; to: 0; duration: Theme.pageTransitionMs; easing.type: Easing.InOutCubic }
    }
    pushExit: Transition {
        PauseAnimation { duration: Theme.pageTransitionMs }
    }
    replaceEnter: Transition {
        XAnimator { from: stack.width; to: 0; duration: Theme.pageTransitionMs; easing.type: Easing.InOutCubic }
    }
    replaceExit: Transition {
        PauseAnimation { duration: Theme.pageTransitionMs }
    }
    popEnter: Transition {
        PauseAnimation { duration: Theme.pageTransitionMs }
    }
    popExit: Transition {
        XAnimator { from: 0; to: stack.width; duration: Theme.pageTransitionMs; easing.type: Easing.InOutCubic }
    }
}
