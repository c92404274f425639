// Stand-in of the game expression host until it exists: the two calls the
// shell makes at start-up.
#pragma once

class CGameExpression {
 public:
  CGameExpression() : m_bLogCompileError(true) {}
  void SetLogCompileError(bool on) { m_bLogCompileError = on; }
  bool GetLogCompileError() const { return m_bLogCompileError; }

 private:
  bool m_bLogCompileError;
};

CGameExpression* GetGameExpression();
// The client's own expression functions (none yet).
void RegisterClientExpressionFunctions();
