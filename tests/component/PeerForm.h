//===- component/PeerForm.h - The form of peer_form.pas, in C++ -*- C++ -*-===//
//
// tests/fixtures/component/peer_form.pas declares the same two classes: a form with three
// published methods, an event of its own, a variant and two buttons whose clicks are bound to
// the form's methods; and a descendant of it, written against the form as its ancestor.
#pragma once

#include <string>

#include "host/Classes.h"
#include "host/TypInfo.h"

namespace component_test {

using TNotifyEvent = host::TMethod<void(host::TObject*)>;

class TPeerButton : public host::TComponent {
  QUORVEL_CLASS(TPeerButton, host::TComponent)

 public:
  explicit TPeerButton(host::TComponent* AOwner) : TComponent(AOwner) {}

  std::string Caption;
  TNotifyEvent OnClick;

  static void Published(host::TPublisher<TPeerButton>& p) {
    p.Property("Caption", &TPeerButton::Caption);
    p.Property("OnClick", &TPeerButton::OnClick);
  }
};

class TPeerForm : public host::TComponent {
  QUORVEL_CLASS(TPeerForm, host::TComponent)

 public:
  explicit TPeerForm(host::TComponent* AOwner) : TComponent(AOwner) {}

  std::string Caption;
  host::TVariant Value;
  TNotifyEvent OnCreate;

  void FormCreate(host::TObject*) {}
  void Button1Click(host::TObject*) {}
  void Button2Click(host::TObject*) {}

  TPeerButton* Button(const char* Name) const {
    return static_cast<TPeerButton*>(FindComponent(Name));
  }

  void GetChildren(host::TGetChildProc Proc, host::TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }

  static void Published(host::TPublisher<TPeerForm>& p) {
    p.Method<&TPeerForm::FormCreate>("FormCreate");
    p.Method<&TPeerForm::Button1Click>("Button1Click");
    p.Method<&TPeerForm::Button2Click>("Button2Click");
    p.Property("Caption", &TPeerForm::Caption);
    p.Property("Value", &TPeerForm::Value);
    p.Property("OnCreate", &TPeerForm::OnCreate);
  }
};

inline TPeerButton* AddButton(TPeerForm& Form, const char* Name, const char* Caption) {
  auto* button = new TPeerButton(&Form);
  button->SetName(Name);
  button->Caption = Caption;
  return button;
}

/// The ancestor: two buttons, each clicking its own handler, and the form's own event.
inline void BuildPeerForm(TPeerForm& Form) {
  Form.SetName("Form1");
  Form.Caption = "Form";
  Form.Value = host::TVariant::Null();
  Form.OnCreate = TNotifyEvent::Bind<&TPeerForm::FormCreate>(&Form);
  AddButton(Form, "Button1", "One")->OnClick = TNotifyEvent::Bind<&TPeerForm::Button1Click>(&Form);
  AddButton(Form, "Button2", "Two")->OnClick = TNotifyEvent::Bind<&TPeerForm::Button2Click>(&Form);
}

/// The descendant: a new last button, Button1's caption and handler changed, the form's event
/// cleared, its value set.
inline void DerivePeerForm(TPeerForm& Form) {
  BuildPeerForm(Form);
  AddButton(Form, "Button0", "Zero");
  Form.Button("Button1")->Caption = "Uno";
  Form.Button("Button1")->OnClick = TNotifyEvent::Bind<&TPeerForm::Button2Click>(&Form);
  Form.OnCreate = {};
  Form.Value = 7;
}

inline void RegisterPeerForm() {
  host::RegisterClasses({TPeerForm::StaticClass(), TPeerButton::StaticClass()});
}

}  // namespace component_test
