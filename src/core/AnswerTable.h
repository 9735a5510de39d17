#pragma once

class Connector;

// Fills the connector's question -> answer table: every request class with the answer class that
// reads its response, and the sign-in row's storing of the session.
void installAnswerTable(Connector& connector);
