#pragma once

// What a row of a data table edits. The profile uses name, phone and email.
enum class TypeCell { name, phone, email, type, carNumber };
