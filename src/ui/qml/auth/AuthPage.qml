// "/auth": sign up or sign in with e-mail and password, verify the e-mail with the
// six-digit code, or reset a forgotten account password.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.App

FormScreen {
    id: page

    AuthPageController { id: authController }

    AppLogo {}

    ScreenHeading {
        title: authController.title
        subtitle: authController.subtitle
        Layout.bottomMargin: 8
    }

    // --- Sign-up / sign-in form ----------------------------------------------------
    ColumnLayout {
        objectName: "authForm"
        visible: !authController.verificationStep && !authController.resetFlow
        Layout.fillWidth: true
        spacing: 16

        AppTextField {
            objectName: "emailField"
            Layout.fillWidth: true
            label: "Email"
            hint: "name@example.com"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            text: authController.email
            onTextChanged: authController.email = text
            focus: true
        }

        SlideOpen {
            open: authController.passwordStep
            AuthPasswordField { controller: authController }
        }

        PrimaryButton {
            objectName: "mainButton"
            Layout.fillWidth: true
            text: !authController.passwordStep ? "Continue" : authController.isSignUp ? "Create Account" : "Login"
            loading: authController.isLoading
            onClicked: authController.passwordStep ? authController.handlePasswordSubmit()
                                               : authController.handleEmailSubmit()
        }

        TextLinkButton {
            objectName: "forgotPasswordButton"
            visible: !authController.isSignUp && authController.passwordStep
            Layout.alignment: Qt.AlignHCenter
            text: "Forgot Password?"
            onClicked: authController.startForgotPasswordFlow()
        }

        Item {
            objectName: "modeSwitch"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: switchRow.implicitWidth
            implicitHeight: switchRow.implicitHeight + 8
            Row {
                id: switchRow
                anchors.centerIn: parent
                Text {
                    text: authController.isSignUp ? "Already have an account? " : "Don't have an account? "
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                }
                Text {
                    text: authController.isSignUp ? "Login" : "Sign up"
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    font.underline: switchArea.containsMouse
                }
            }
            MouseArea {
                id: switchArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: authController.toggleAuthMode()
            }
        }
    }

    // --- Verification step -----------------------------------------------------------
    ColumnLayout {
        objectName: "verificationForm"
        visible: authController.verificationStep
        Layout.fillWidth: true
        spacing: 16

        CodeField {
            objectName: "verificationCodeField"
            controller: authController
            label: "Verification Code"
        }

        PrimaryButton {
            objectName: "verifyButton"
            Layout.fillWidth: true
            text: "Verify"
            loading: authController.isLoading
            onClicked: authController.verifyCode()
        }
        TextLinkButton {
            Layout.alignment: Qt.AlignHCenter
            text: "Change email"
            onClicked: authController.changeEmail()
        }
    }

    // --- Password reset ------------------------------------------------------------------
    ColumnLayout {
        objectName: "resetForm"
        visible: authController.resetFlow && !authController.verificationStep
        Layout.fillWidth: true
        spacing: 16

        AppTextField {
            objectName: "resetEmailField"
            visible: !authController.resetCodeSent
            Layout.fillWidth: true
            label: "Email"
            hint: "name@example.com"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            text: authController.email
            onTextChanged: authController.email = text
        }

        CodeField {
            objectName: "resetCodeField"
            visible: authController.resetCodeSent
            controller: authController
            label: "Reset Code"
        }

        SlideOpen {
            open: authController.resetCodeSent && authController.newPasswordStep
            AuthPasswordField {
                controller: authController
                fieldName: "newPasswordField"
            }
        }

        PrimaryButton {
            objectName: "resetButton"
            Layout.fillWidth: true
            text: !authController.resetCodeSent ? "Send Reset Code"
                  : authController.newPasswordStep ? "Reset Password" : "Continue"
            loading: authController.isLoading
            onClicked: !authController.resetCodeSent ? authController.handleForgotPasswordSubmit()
                       : authController.newPasswordStep ? authController.handleNewPasswordSubmit()
                       : authController.handleResetCodeSubmit()
        }
        TextLinkButton {
            Layout.alignment: Qt.AlignHCenter
            text: "Back to Login"
            onClicked: authController.cancelForgotPasswordFlow()
        }
    }

    // --- Terms ----------------------------------------------------------------------------
    Text {
        objectName: "termsText"
        Layout.fillWidth: true
        Layout.topMargin: 8
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        color: Theme.hintText
        linkColor: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
        lineHeight: 1.3
        text: (authController.isSignUp ? "By creating an account, you agree to our "
                                   : "By logging in, you agree to our ")
              + "<a href=\"terms\">Terms of Service</a> and <a href=\"privacy\">Privacy Policy</a>."
        onLinkActivated: link => link === "terms" ? authController.openTermsOfService()
                                                  : authController.openPrivacyPolicy()
        HoverHandler { cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }
}
